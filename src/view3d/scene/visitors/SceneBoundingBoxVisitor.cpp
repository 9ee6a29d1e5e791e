/*
 * Measures a scene together with its scans. SceneBoundingBoxVisitor adds ordinary nodes by their
 * own boxes and scans by their points, which are sampled when loaded and otherwise taken from the
 * cells or leaves of an octree. When the root already yields a valid box for the project's cloud,
 * the scan nodes below it add nothing more. ScansBoundingBoxVisitor adds only the origins of the
 * scan nodes. Both decide whether to skip a subtree before they call enter, so a skipped node
 * leaves no frame behind.
 */
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3ScanNode.h"
#include "view3d/scene/_3TrafoCompensationFolder.h"

namespace Yx3d {
namespace {

using CellBox = Yx::BoundingBoxTemplate<double>;

// A cell or a leaf below these limits holds stray points.
constexpr double ShareOfMeanCount = 0.02;
constexpr double ShareOfMedianDensity = 0.01;
constexpr double MinDensity = 0.0001;
constexpr uint64_t MinLeafPoints = 10;

struct ScanEstimate {
    size_t samples; ///< About so many points are read.
    float reach;    ///< Assumed where none can be.
};

ScanEstimate estimateFor(const Yx::PtSetObject& scan)
{
    return scan.isSFMScan() ? ScanEstimate{80, 1} : ScanEstimate{2560, 10};
}

bool isLeftOut(const _3Object& node, bool skipSpecialFolders)
{
    // A node can stand for another scene node instead of a model object; it is then left out if
    // that one carries the system flag.
    const auto object = node.getCorrespondingYXObject();
    if (const auto original = dynamicCast<_3Object>(object); original && original->getSystemFlg())
        return true;
    if (!skipSpecialFolders)
        return false;

    const Yx::AllocMain lock;
    const Yx::RootObject* modelRoot = object ? object->findRoot() : nullptr;
    return isA<_3TrafoCompensationFolder>(&node) || (modelRoot && modelRoot->isSpecialFolderOrDescendand(object));
}

/// The project's point cloud, for the root of a view that shows the whole model.
SmartPtr<Yx::ScanPointOctDataBase> projectCloudAt(const _3Object& node)
{
    // For all nodes but such a root the result is null, and the visitor measures the node itself.
    const auto hostViewer = isA<_3Root>(&node) ? node.findBaseViewer() : nullptr;
    if (!hostViewer || !isA<Yx::RootObject>(hostViewer->getViewObject()))
        return nullptr;
    const auto repository = Yx::ScanDataRepository::of(Yx::Models::theContext());
    return repository ? repository->getSpatialDB() : nullptr;
}

std::vector<CellBox> denseCells(const Yx::ScanPointOctDataBase& database, Yx::OctVisibilityFilter* filter,
                                bool withStrays)
{
    Yx::CollectBoundingBoxVisitor2 collector;
    collector.run(*database.getChunkedOctree());
    if (collector.cells.empty())
        return {};
    // With a mean of 2500 points per cell, cells below 50 are dropped. With a mean under 50 the
    // product is cut to 0 and all cells stay.
    const auto threshold = uint64_t(double(collector.totalPoints / collector.cells.size()) * ShareOfMeanCount);

    if (filter) {
        const Yx::AllocMain lock;
        // The filter is shared by all octrees of a walk, so it has to be set to this database's
        // frame before its cells are tested.
        filter->setTrafoToLocal(database.getTrafoToGlobal().inverted());
    }

    std::vector<CellBox> boxes;
    for (const Yx::OctreeCell& cell : collector.cells) {
        // withStrays lifts only the limit on the count; cells that the clipping hides are left out
        // all the same.
        if ((withStrays || cell.pointCount >= threshold) &&
            !(filter && filter->getBoxVisibility(cell.box) == Yx::BoxVisibility::Hidden))
            boxes.push_back(cell.box);
    }
    return boxes;
}

std::vector<CellBox> denseLeaves(Yx::OctreeBaseNode& root, bool withStrays)
{
    Yx::CollectLeafNodesVisitor collector;
    collector.run(root);
    auto& leaves = collector.leaves;
    if (leaves.empty())
        return {};
    const auto median = leaves.begin() + leaves.size() / 2;
    // Puts just the median in its place, without a full sort; the order of the other leaves does
    // not matter here.
    std::ranges::nth_element(leaves, median, {}, &Yx::OctreeLeaf::getDensity);
    // A median density of 0.5 gives a limit of 0.005. A median of 0.001 would give 0.00001, so
    // MinDensity applies instead.
    const double limit = std::max(ShareOfMedianDensity * (*median)->getDensity(), MinDensity);

    std::vector<CellBox> boxes;
    for (const Yx::OctreeLeaf* leaf : leaves) {
        if (withStrays || (leaf->getDensity() >= limit && leaf->getNumPoints() >= MinLeafPoints))
            boxes.push_back(leaf->getBoundingBox());
    }
    return boxes;
}

Yx::Box sampleBox(const Yx::PointSet& points, size_t samples)
{
    const Yx::PtDataAccessLock lock(points.getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
    if (!lock.isLocked())
        throw std::runtime_error("The points of a scan stay locked");

    Yx::Box box;
    Yx::SetBoundingBoxVisitor visitor(box);
    // For 2560000 points and 2560 samples the ratio is 1000 and the step 32. A scan with fewer
    // points than samples still gets a step of 1.
    visitor.setSteps(std::max(1, int(std::lround(std::sqrt(points.size() / samples)))));
    points.runVisitor(visitor);
    return box;
}

} // namespace

Mat4d<double> placeDataBase(const Yx::ScanPointOctDataBase& database, const Mat4d<double>& scanFrame,
                            const Mat4d<double>& sceneFrame)
{
    // The database of a single scan follows its node, so scanFrame already contains all that lies
    // above it; sceneFrame is not used.
    if (database.isSpatialScan())
        return Mat4d<double>(database.getTrafo()) * scanFrame;

    // A scene turns with the model, and leaves the model's offset to its parent translation.
    const auto modelRoot = Yx::Models::theRoot();
    Mat4d<double> turn = modelRoot ? modelRoot->get(Yx::Transform::Transformation) : Mat4d<double>();
    turn.setTranslation({});
    return database.getConstructionTimeWorkspaceTrafoIn() * turn * sceneFrame;
}

SceneBoundingBoxVisitor::SceneBoundingBoxVisitor(Yx::Object* clipObject, bool skipSpecialFolders,
                                                 const Yx::Object* root, const Mat4d<double>& matrix, bool visibleOnly)
    : BoundingBoxVisitor(root, visibleOnly, matrix), m_clipObject(clipObject), m_skipSpecialFolders(skipSpecialFolders)
{}

int SceneBoundingBoxVisitor::visit(_3Object* node)
{
    if (isLeftOut(*node, m_skipSpecialFolders))
        return Visit::SkipChildren;

    enter(*node);
    if (const auto cloud = projectCloudAt(*node)) {
        const Yx::Box box = getOctreeBoundingBox(*cloud);
        // The walk reaches the root before its scans, so the flag is set by the time measure looks
        // at them. An invalid box leaves it unset, and the scans are then measured one by one.
        m_octreeBoxFound |= box.isValid();
        include(box);
    } else if (counts(*node)) {
        include(measure(*node));
    }
    return descent(*node);
}

Yx::Box SceneBoundingBoxVisitor::measure(const _3Object& node) const
{
    const Yx::Box own = place(node.getSceneBBox());
    if (own.isEmpty() || !isA<_3ScanNode>(&node))
        return own;
    if (m_octreeBoxFound)
        return {};
    const auto scan = dynamicCast<Yx::PtSetObject>(node.getCorrespondingYXObject());
    // A scan whose layer is off counts with its node's own box, and its points are not read.
    if (!scan || (node.getLayer() != Yx::NoLayer && !node.getVisibleLayerFlg()))
        return own;

    // Stays in force until the function returns, so the caller's lock is given up during the
    // measurement and not only while waiting for the points.
    std::optional<Yx::ReleaseAllocMain> unlocked;
    if (outerModelLock)
        unlocked.emplace(*outerModelLock);
    if (const Yx::Box points = getScanBoundingBox(*scan); points.isValid())
        return points;
    // Used when no points could be measured: a reach of 10 gives a cube with edges of 20 around
    // the scan node's origin, placed like the node.
    const float reach = estimateFor(*scan).reach;
    return place({{-reach, -reach, -reach}, {reach, reach, reach}});
}

Yx::Box SceneBoundingBoxVisitor::getScanBoundingBox(Yx::PtSetObject& scan) const
{
    if (const auto points = scan.getPointSet(); points && points->size() > 0 && scan.isLoaded())
        return Yx::holdsModelLock() ? Yx::Box() : place(sampleBox(*points, estimateFor(scan).samples));
    const auto database = scan.getDataBase();
    return database ? getOctreeBoundingBox(*database) : Yx::Box();
}

Yx::Box SceneBoundingBoxVisitor::getOctreeBoundingBox(Yx::ScanPointOctDataBase& database) const
{
    Yx::OctreeBaseNode* root = database.getRootNode();
    if (!root)
        return {};

    // In double to the end: a project's cells may have map coordinates.
    const Mat4d<double> matrix = placeDataBase(database, frame(), m_startMatrix);
    // Each box is transformed on its own and then added, which gives a tighter result than turning
    // one box around them all. The total stays empty if no cell or leaf passes the limits.
    CellBox total;
    for (const CellBox& box :
         database.isPC2() ? denseCells(database, clippingFilter(), withStrays) : denseLeaves(*root, withStrays))
        total.add(box.transform(matrix));
    return Yx::Box(total);
}

Yx::OctVisibilityFilter* SceneBoundingBoxVisitor::clippingFilter() const
{
    // The optional tells "not gathered yet" from "no clipping", so that a null filter is
    // remembered too and not looked for again at the next octree.
    if (!m_clippingFilter) {
        const Yx::AllocMain lock;
        const bool clipping = Yx::theApp()->get(Yx::AppInterface::GlobalClipping);
        m_clippingFilter = Yx::createMultipleOrientedClippingBoxVisFilter(m_clipObject, clipping);
    }
    return m_clippingFilter->get();
}

ScansBoundingBoxVisitor::ScansBoundingBoxVisitor(bool skipSpecialFolders, const Yx::Object* root,
                                                 const Mat4d<double>& matrix, bool visibleOnly)
    : BoundingBoxVisitor(root, visibleOnly, matrix), m_skipSpecialFolders(skipSpecialFolders)
{}

int ScansBoundingBoxVisitor::visit(_3Object* node)
{
    if (isLeftOut(*node, m_skipSpecialFolders))
        return Visit::SkipChildren;

    enter(*node);
    if (isA<_3ScanNode>(node) && !isHidden(*node))
        m_box.add(Vec3f(frame().getTranslation()));
    return descent(*node);
}

} // namespace Yx3d
