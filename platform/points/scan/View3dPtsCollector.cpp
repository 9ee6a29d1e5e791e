#include "points/scan/View3dPtsCollector.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "points/ChunkedOctree.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"

#include <set>

namespace Yx {
namespace {

/// The nearest of the points offered so far, within a radius of a place.
class NearestPoint {
public:
    NearestPoint(const Vec3d<double>& place, double radius) : m_place(place), m_bestSquared(radius * radius) {}

    bool reaches(const BoundingBoxTemplate<double>& box) const
    {
        const Vec3d<double> inside = componentMin(componentMax(m_place, box.min), box.max);
        return box.isValid() && (inside - m_place).squaredLength() <= m_bestSquared;
    }
    void offer(const Vec3d<double>& point)
    {
        if (const double squared = (point - m_place).squaredLength(); squared <= m_bestSquared) {
            m_bestSquared = squared;
            m_best = point;
        }
    }
    const std::optional<Vec3d<double>>& best() const { return m_best; }

private:
    const Vec3d<double> m_place;
    double m_bestSquared;
    std::optional<Vec3d<double>> m_best;
};

/// In the database's frame.
void searchDataBase(const ScanPointOctDataBase& dataBase, NearestPoint& nearest)
{
    if (const auto& octree = dataBase.getChunkedOctree()) {
        octree->readPoints(
            [&](std::span<const SourcePoint> points) {
                for (const SourcePoint& point : points)
                    nearest.offer(point.position);
            },
            [&](const BoundingBoxTemplate<double>& chunk) { return nearest.reaches(chunk); });
        return;
    }
    if (!dataBase.getRootNode())
        return;
    std::vector<OctreeLeaf*> leaves;
    dataBase.getRootNode()->collectLeaves(leaves);
    for (const OctreeLeaf* leaf : leaves) {
        const auto data = nearest.reaches(leaf->getBoundingBox()) ? leaf->getPointData() : nullptr;
        if (!data)
            continue;
        for (const CompactScanPt& point : std::span(data->getPoints(), data->getNumPoints())) {
            if (!point.isDeleted())
                nearest.offer(point.getPosition(leaf->getBoundingBox()));
        }
    }
}

/// A database that the view shows, with its placement as of now, and the scan that it holds alone.
struct ShownDataBase {
    SmartPtr<ScanPointOctDataBase> dataBase;
    Mat4d<double> toGlobal;
    SmartPtr<PtSetObject> scan; ///< Null for a project's cloud.
};

/// Each database once.
std::vector<ShownDataBase> dataBasesShown(const BaseViewer& viewer, const Vec3d<double>& point, double scanRange)
{
    const AllocMain lock;
    const auto* canvas = dynamicCast<CanvasViewer>(&viewer);
    const VisibilityManager* visibility = canvas ? canvas->getVisibilityManager().get() : nullptr;
    std::vector<ShownDataBase> found;
    std::set<const ScanPointOctDataBase*> seen;
    const auto top = viewer.getViewObject();
    for (const auto& scan : top ? top->collect<PtSetObject>() : MutableObjectList<PtSetObject>()) {
        auto dataBase = scan->getDataBase();
        if (!dataBase || (visibility && !visibility->getVisibility(scan->getLayer())))
            continue;
        const bool ownScanner = dataBase->isSpatialScan();
        if (ownScanner && (scan->calcTrafoTo(nullptr).getTranslation() - point).length() > scanRange)
            continue;
        if (seen.insert(dataBase.get()).second) {
            const Mat4d<double> toGlobal = dataBase->getTrafoToGlobal();
            found.push_back({std::move(dataBase), toGlobal, ownScanner ? scan : nullptr});
        }
    }
    return found;
}

/// How the viewer names the scan that a point was taken from.
SmartPtr<Object> referenceTo(const SmartPtr<PtSetObject>& scan)
{
    if (!scan)
        return nullptr;
    if (const auto points = scan->getScanDataInterf())
        return PtReference::toWholeScan(*points);
    return scan;
}

} // namespace

Vec3d<double> View3dPtsCollector::getPointFromActiveView(const Vec3d<double>& point, double radius, double scanRange)
{
    const auto viewer = BaseViewer::getActiveViewer();
    if (!viewer || viewer->getViewerType() != ViewerType::Spatial || !(radius > 0))
        return {};
    std::optional<Vec3d<double>> best;
    SmartPtr<PtSetObject> bestScan;
    double bestDistance = radius;
    for (const ShownDataBase& shown : dataBasesShown(*viewer, point, scanRange)) {
        Mat4d<double> fromGlobal = shown.toGlobal;
        fromGlobal.invertRigid();
        NearestPoint nearest(fromGlobal.transformPoint(point), bestDistance);
        searchDataBase(*shown.dataBase, nearest);
        if (nearest.best()) {
            best = shown.toGlobal.transformPoint(*nearest.best());
            bestDistance = (*best - point).length();
            bestScan = shown.scan;
        }
    }
    viewer->setReferenceObject(referenceTo(bestScan));
    return best.value_or(Vec3d<double>());
}

} // namespace Yx
