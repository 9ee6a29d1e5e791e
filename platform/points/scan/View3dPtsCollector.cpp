#include "points/scan/View3dPtsCollector.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "points/ChunkedOctree.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeaf.h"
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

/// Each database once, with its placement as of now.
std::vector<std::pair<SmartPtr<ScanPointOctDataBase>, Mat4d<double>>>
dataBasesShown(const BaseViewer& viewer, const Vec3d<double>& point, double scanRange)
{
    const AllocMain lock;
    const auto* canvas = dynamicCast<CanvasViewer>(&viewer);
    const VisibilityManager* visibility = canvas ? canvas->getVisibilityManager().get() : nullptr;
    std::vector<std::pair<SmartPtr<ScanPointOctDataBase>, Mat4d<double>>> found;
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
            found.emplace_back(std::move(dataBase), toGlobal);
        }
    }
    return found;
}

} // namespace

Vec3d<double> View3dPtsCollector::getPointFromActiveView(const Vec3d<double>& point, double radius, double scanRange)
{
    const auto viewer = BaseViewer::getActiveViewer();
    if (!viewer || viewer->getViewerType() != ViewerType::Spatial || !(radius > 0))
        return {};
    std::optional<Vec3d<double>> best;
    double bestDistance = radius;
    for (const auto& [dataBase, toGlobal] : dataBasesShown(*viewer, point, scanRange)) {
        Mat4d<double> fromGlobal = toGlobal;
        fromGlobal.invertRigid();
        NearestPoint nearest(fromGlobal.transformPoint(point), bestDistance);
        searchDataBase(*dataBase, nearest);
        if (nearest.best()) {
            best = toGlobal.transformPoint(*nearest.best());
            bestDistance = (*best - point).length();
        }
    }
    return best.value_or(Vec3d<double>());
}

} // namespace Yx
