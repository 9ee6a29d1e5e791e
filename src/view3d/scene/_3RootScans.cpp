/*
 * Gives the scans in a view their colours and turns a camera towards a scan's points. Colours are
 * set on the nodes and also kept by scan id in m_scanColors, so that getColorForScan can answer
 * without a walk through the scene. showPointSet puts the camera at the scanner and picks a
 * direction from the scan's grid or the selection in it, while showPointSetSpatial picks one from
 * the octree's cells. Where both locks are needed, the model lock is taken before
 * m_scanColorMutex, and new code has to keep that order.
 */
#include "view3d/scene/_3Root.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3ScanNode.h"
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"

namespace Yx3d {
namespace {

constexpr Rgb8 White{255, 255, 255};

/// About so many points of a selection are read to frame it.
constexpr double FramingSamples = 1000;
/// The width of the view over the selection's radius. Over the distance it is also the limit, which is 102.7 degrees.
constexpr float FramingWidth = 2.5f;
/// A direction whose z is below this counts as level.
constexpr float LevelEnough = 0.2f;

SmartPtr<Yx::PtSetObject> scanOf(const _3ScanNode& node)
{
    return dynamicCast<Yx::PtSetObject>(node.getCorrespondingYXObject());
}

SmartPtr<Yx::SelectionEntry> selectionOf(const _3ScanNode& node)
{
    const auto reference = dynamicCast<Yx::PtReference>(node.getRefObject(0));
    return reference ? reference->getSelectionData() : nullptr;
}

// True for a selection as large as the grid if the scan spans at least half a turn. A full
// selection of a narrower scan, say 90 degrees wide, is framed like a partial one. The absolute
// value makes the sign of the span irrelevant.
bool surroundsScanner(const Yx::SelectionEntry& selection, const Yx::PointSet& points)
{
    return selection.sizeCols() == points.sizeCols() && selection.sizeRows() == points.sizeRows() &&
           std::abs(points.getAngles().horizontalSpan) >= std::numbers::pi;
}

/// Searches in growing rings about the middle cell.
std::optional<Vec3f> findCentralPoint(const Yx::PtDataScan& grid)
{
    // A grid of 9 by 5 cells has its middle at (4, 2) and gives rings 0 and 1, so columns 3 to 5
    // and rows 1 to 3 are looked at. If none of them holds a valid point the result is empty, even
    // when cells further out do.
    const Vec2i middle(grid.sizeCols() / 2, grid.sizeRows() / 2);
    for (int ring = 0; ring < std::min(middle.x, middle.y); ++ring) {
        for (int along = -ring; along <= ring; ++along) {
            for (const Vec2i offset : {Vec2i(along, -ring), {along, ring}, {-ring, along}, {ring, along}}) {
                if (const Yx::ScanPt point = grid.getScanPt(grid.hitTestRel(middle + offset)); point.isValid())
                    return point.position;
            }
        }
    }
    return {};
}

Yx::Box sampleBox(const Yx::PtDataScan& grid)
{
    Yx::MeanPointVisitor visitor;
    // A size of 100000 gives the root of 100, a step of 10, which leaves about 1000 points when it
    // applies to columns and rows alike. Below 250 the root rounds to 0, hence the lower bound of
    // 1.
    visitor.setSteps(std::max(1, int(std::lround(std::sqrt(double(grid.size()) / FramingSamples)))));
    grid.runVisitor(visitor);
    return visitor.getBoundingBox();
}

/// Turns and zooms the camera without moving it.
void aimAt(Camera& camera, const Yx::Box& box)
{
    const Vec3f center = box.getCenter(), toCenter = center - camera.getCamPos(), direction = toCenter.normalized();
    camera.setCamDir(direction);

    // The largest distance of a corner from the line of sight through the centre; depth along that
    // line does not count. With a radius of 2 at distance 10 the width becomes 5; with a radius of
    // 20 the distance limits it to 25.
    float radius = 0;
    for (int corner = 0; corner < Yx::Box::NumCorners; ++corner)
        radius = std::max(radius, direction.cross(box.getCorner(corner) - center).length());
    // A single point has no extent to fit.
    if (const float distance = toCenter.length(); radius > 0 && distance > 0)
        camera.setWidth(FramingWidth * std::min(radius, distance), distance);
}

/// Looks level, unless the scan has nothing in that direction.
void lookAround(Camera& camera, const Yx::PointSet& points, const Mat4f& toScene, std::optional<Vec3f> centralPoint)
{
    camera.setRotCenter(camera.getCamPos());
    camera.setRotXVal(-90);
    camera.setRotZVal(270);
    // The level direction is tested in the scan's own frame, because that is where directions are
    // matched to cells.
    const Vec3f aheadInScan = toScene.inverted().transformDirection(camera.extractCamDir());
    if (points.getRect().contains(points.directionToCell(aheadInScan)))
        return;
    // The scanner is the origin of the scan's frame, so a point's position is also the direction
    // to it.
    const Vec3f target = centralPoint.value_or(points.getAngles().toDirection({0.5, 0.5}));
    camera.setCamDir(toScene.transformDirection(target).normalized());
}

/// The centres of an octree's cells, the fullest first.
std::vector<Vec3d<double>> fullestCells(const Yx::ScanPointOctDataBase& database)
{
    using Ranked = std::pair<double, Vec3d<double>>;
    std::vector<Ranked> ranked;
    if (database.isPC2()) {
        for (const Yx::OctreeCell& cell : database.getChunkedOctree()->cells())
            ranked.emplace_back(double(cell.pointCount), cell.box.getCenter());
    } else if (Yx::OctreeBaseNode* root = database.getRootNode()) {
        Yx::CollectLeafNodesVisitor collector;
        collector.run(*root);
        for (const Yx::OctreeLeaf* leaf : collector.leaves)
            ranked.emplace_back(leaf->getDensity(), leaf->getBoundingBox().getCenter());
    }
    std::ranges::stable_sort(ranked, std::greater(), &Ranked::first);
    const auto centers = std::views::values(ranked);
    return {centers.begin(), centers.end()};
}

} // namespace

SmartPtr<_3Object> _3Root::inqScannerSymbol(_3Object& visualizer, const std::function<SmartPtr<_3Object>()>& build)
{
    const auto known = std::ranges::find(m_scannerSymbols, &visualizer,
                                         [](const ScannerSymbol& symbol) { return symbol.visualizer.get(); });
    if (known != m_scannerSymbols.end())
        return known->copy;
    SmartPtr<_3Object> copy = build();
    // A failed build is not remembered, so the next call tries again.
    if (copy)
        m_scannerSymbols.push_back({&visualizer, copy});
    return copy;
}

Rgb8 _3Root::getColorForScan(const Yx::Uuid& scan) const
{
    const std::scoped_lock lock(m_scanColorMutex);
    const auto entry = m_scanColors.find(scan);
    return entry == m_scanColors.end() ? White : entry->second;
}

void _3Root::assignColorsToScans(int mode)
{
    const auto context = _3Models::context();
    if (!context)
        return;
    if (context->getScanPointColors().empty())
        context->generateColorTable();
    assignColorsToScans(mode, context->getScanPointColors());
}

void _3Root::assignColorsToScans(int mode, const std::vector<Rgb8>& palette)
{
    if (mode == NoScanColors)
        clearScanColors();
    if (mode == ColorPerScan || mode == ColorPerGroup) {
        // When nothing is shown, the touch below is skipped and UpdatedColor reports no change.
        if (!distributeScanColors(palette, mode == ColorPerGroup))
            return;
    }
    attr(UpdatedColor).touch();
}

void _3Root::clearScanColors()
{
    const Yx::AllocMain modelLock;
    for (const auto& node : collect<_3ScanNode>()) {
        node->setScanPtDrawColor(White);
        if (const auto scan = scanOf(*node)) {
            const std::scoped_lock lock(m_scanColorMutex);
            m_scanColors.erase(scan->getUuid());
        }
    }
}

/// False when the view shows nothing.
bool _3Root::distributeScanColors(const std::vector<Rgb8>& palette, bool perGroup)
{
    const Yx::AllocMain lock;
    const auto hostViewer = findBaseViewer();
    if (!hostViewer || !hostViewer->getViewObject())
        return false;
    if (palette.empty())
        return true;

    const _3Object* top = lookupMatchToObject(hostViewer->getViewObject());
    size_t colorIndex = 0;
    for (const auto& group : (top ? top : this)->getChildren()) {
        const auto nodes = group->collect<_3ScanNode>();
        for (const auto& node : nodes) {
            // The index moves on before its first use: with three colours, successive scans get
            // entries 1, 2, 0 and 1. Per group it moves only at the first node, so a group without
            // scan nodes uses up no colour.
            if (!perGroup || node == nodes.front())
                ++colorIndex;
            if (const auto scan = scanOf(*node))
                assignColorToScanInternal(palette[colorIndex % palette.size()], scan->getUuid(), *node);
        }
    }
    return true;
}

void _3Root::assignColorToScanInternal(Rgb8 color, const Yx::Uuid& scan, _3ScanNode& pointSet)
{
    pointSet.setScanPtDrawColor(color);
    const std::scoped_lock lock(m_scanColorMutex);
    m_scanColors[scan] = color;
}

bool _3Root::showPointSet(_3ScanNode* pointSet, Camera* camera, bool setRotCenter)
{
    Yx::AllocMain modelLock;
    const auto scan = pointSet ? scanOf(*pointSet) : nullptr;
    if (!scan || !camera)
        return false;
    const auto hostViewer = dynamicCast<Yx::Base3dViewer>(findBaseViewer());
    if (hostViewer && hostViewer->showsAsPointCloud(*scan) && !pointSet->getRender2dSelection())
        return showPointSetSpatial(pointSet, camera, setRotCenter);

    const auto points = scan->getPointSet();
    if (!points || points->sizeCols() < 2 || points->sizeRows() < 2)
        return false;
    const Mat4f toScene(gatherTrafoOut(pointSet));
    const auto selection = selectionOf(*pointSet);
    const bool wholeScan = !selection || surroundsScanner(*selection, *points);
    // Released before the wait for the point data, so that the model is not blocked meanwhile;
    // what is needed from it has been fetched above.
    modelLock.release();

    std::optional<Vec3f> centralPoint;
    Yx::Box selectionBox;
    if (selection) {
        const Yx::PtDataAccessLock pointLock(selection->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
        // The camera has not been touched yet, so a failure leaves it as it was.
        if (!pointLock.isLocked())
            return false;
        centralPoint = findCentralPoint(*selection);
        if (!wholeScan)
            selectionBox = sampleBox(*selection);
    }

    camera->setCamPos(toScene.getTranslation());
    if (wholeScan) {
        lookAround(*camera, *points, toScene, centralPoint);
    } else {
        camera->setCamDir(centralPoint ? toScene.transformDirection(*centralPoint) : Vec3f(1, 0, 0));
        // Replaces the direction to the central point by the one to the middle of the sampled box.
        if (selectionBox.isValid())
            aimAt(*camera, selectionBox.transform(toScene));
        if (setRotCenter)
            camera->setRotCenter(camera->getCamPos());
    }
    if (const auto own = getCamera())
        camera->setAspectRatio(own->getAspectRatio());
    return true;
}

bool _3Root::showPointSetSpatial(_3ScanNode* pointSet, Camera* camera, bool setRotCenter)
{
    const Yx::AllocMain lock;
    const auto scan = pointSet ? scanOf(*pointSet) : nullptr;
    if (!scan || !camera)
        return false;

    const Mat4d<double> toScene = gatherTrafoOut(pointSet);
    const Vec3d<double> scanner = toScene.getTranslation();
    camera->setCamPos(Vec3f(scanner));
    if (setRotCenter)
        camera->setRotCenter(Vec3f(scanner));

    const auto database = scan->getDataBase();
    // Still a success: the position is set and the direction stays as it was.
    if (!database)
        return true;
    const Mat4d<double> cellsToScene = placeDataBase(*database, toScene);
    std::optional<Vec3f> flattest;
    for (const Vec3d<double>& center : fullestCells(*database)) {
        // The difference is taken in double precision and only then narrowed: near 1000000 a float
        // moves in steps of 0.0625.
        const Vec3f direction((cellsToScene.transformPoint(center) - scanner).normalized());
        // With z values of 0.9, -0.5, 0.1 and 0 in this order, the third cell is taken and the
        // fourth is not looked at. If none is below 0.2, about 11.5 degrees of slope, the flattest
        // of all wins.
        if (!flattest || std::abs(direction.z) < std::abs(flattest->z))
            flattest = direction;
        if (std::abs(direction.z) < LevelEnough)
            break;
    }
    if (flattest)
        camera->setCamDir(*flattest);
    return true;
}

} // namespace Yx3d
