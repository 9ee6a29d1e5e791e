/*
 * Fits points, planes, slabs, spheres and cylinders to scan points and writes the results into the
 * objects that hold the fits. ShapeFit::fitParent reads the points in the global frame, from a
 * selection formula or from selected grid cells, and hands them to the fitTo of the concrete fit,
 * which takes the result back to the frame of the object's attributes. The volumes decide which
 * points a formula takes; ExpandPlane3dSelector grows such a volume from a seed. PipeDetector
 * works on one scan's grid instead, and UpdateFitJob runs a fit and files its object.
 */
#include "fits/ObjectFits.h"

#include "fits/SurfaceDeviation.h"
#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/Names.h"
#include "model/RootObject.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtSetObject.h"

#include <unordered_set>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Calls `sink` with each point of the database that the region may hold, in the database's frame.
void readCandidates(const ScanPointOctDataBase& dataBase, const SelectionRegion& region,
                    const std::function<void(const Point&)>& sink)
{
    // A coarse test that spares the reading of whole boxes. A region without a classify function
    // lets every box through, so the caller still has to test the single points.
    const auto mayHold = [&](const BoundingBoxTemplate<double>& box) {
        return !region.classify || region.classify(box) != SelectionRegion::Overlap::Outside;
    };
    if (dataBase.isPC2()) {
        std::mutex lock;
        dataBase.getChunkedOctree()->readPoints(
            [&](std::span<const SourcePoint> batch) {
                // Lets one batch at a time into the sink, so that a sink which appends to a vector
                // needs no lock of its own.
                std::scoped_lock held(lock);
                for (const SourcePoint& point : batch)
                    sink(point.position);
            },
            mayHold);
    }
    if (OctreeBaseNode* root = dataBase.getRootNode()) {
        std::vector<OctreeLeaf*> leaves;
        root->collectLeaves(leaves);
        for (const OctreeLeaf* leaf : leaves) {
            // Tested before the leaf's point data is asked for, so that leaves outside the region
            // cost no more than this check.
            if (!mayHold(leaf->getBoundingBox()))
                continue;
            const auto data = leaf->getPointData();
            for (const CompactScanPt& point : std::span(data->getPoints(), data->getNumPoints()))
                if (!point.isDeleted())
                    sink(point.getPosition(leaf->getBoundingBox()));
        }
    }
}

/// Global.
std::vector<Point> readPointsWithin(const SelectionVolume& volume, Object& top)
{
    std::vector<Point> points;
    forEachPointWithin(volume, top, [&](const Point& point) { points.push_back(point); });
    return points;
}

/// A plane's points that hang together: near the plane, in reached cells.
class GrownPlaneVolume : public SelectionVolume {
public:
    struct CellHash {
        size_t operator()(const Vec3d<int64_t>& cell) const
        {
            // Each coordinate gets a large factor of its own, so that neighbouring cells and
            // swapped coordinates spread out: (1, 0, 0) gives 73856093 and (0, 1, 0) gives
            // 19349663. Equal cells give equal values, which is what the set needs.
            return size_t(cell.x * 73856093) ^ size_t(cell.y * 19349663) ^ size_t(cell.z * 83492791);
        }
    };
    using Cells = std::unordered_set<Vec3d<int64_t>, CellHash>;

    GrownPlaneVolume(const FittedPlane& plane, double cellSize, Cells cells)
        : m_plane(plane), m_cellSize(cellSize), m_cells(std::move(cells))
    {
        // Reads the member, since the parameter has been moved from. Both corners count because a
        // cell reaches from its index to the next one: with a size of 0.5, cell (2, 0, -1) spans
        // (1, 0, -0.5) to (1.5, 0.5, 0).
        for (const auto& cell : m_cells) {
            m_bounds.add(Point(cell) * m_cellSize);
            m_bounds.add(Point(cell + Vec3d<int64_t>(1, 1, 1)) * m_cellSize);
        }
    }

    static Vec3d<int64_t> cellOf(const Point& point, double cellSize)
    {
        // Rounds down and not towards zero, or the cells next to zero would be twice as wide: with
        // a size of 0.5, x = -0.2 belongs to cell -1 and x = 0.2 to cell 0.
        const Point scaled = point / cellSize;
        return {int64_t(std::floor(scaled.x)), int64_t(std::floor(scaled.y)), int64_t(std::floor(scaled.z))};
    }
    bool isNearPlane(const Point& point) const
    {
        // The dot product is the distance from the plane as long as the normal has unit length.
        return std::abs((point - m_plane.centroid).dot(m_plane.normal)) <= ExpandPlane3dSelector::Tolerance;
    }

    bool contains(const Point& global) const override
    {
        // The plane test comes first because it is cheaper than the lookup. It is needed as well,
        // since a reached cell can stick out beyond the tolerance on either side.
        return isNearPlane(global) && m_cells.contains(cellOf(global, m_cellSize));
    }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        // A box that meets the bounds is reported as partly inside, however well it lies within
        // them, because the reached cells need not fill the bounds and its points must be tested
        // singly.
        return m_cells.empty() || !global.intersects(m_bounds) ? VolumeOverlap::Outside : VolumeOverlap::Partly;
    }

private:
    FittedPlane m_plane;
    double m_cellSize;
    Cells m_cells;
    BoundingBoxTemplate<double> m_bounds;
};

/// The cells that the region grows over: no narrower than the gap that it bridges, and wide enough to step from each
/// of the seed's points to its nearest neighbour, so that a sparse scan's surface, whose points lie further apart than
/// that gap, still hangs together as it is drawn.
double growthCellSize(const std::vector<Point>& seed)
{
    // Enough probes for the typical spacing; a dense seed holds many thousands of points.
    constexpr size_t Probes = 64;
    // Spreads the probes evenly over the seed: 1000 points give a step of 15 and 67 probes. Below
    // 128 points the step is 1 and each point is a probe. A probe is compared with the whole seed,
    // so the work grows with the number of probes times the seed's size.
    const size_t step = std::max<size_t>(1, seed.size() / Probes);
    std::vector<double> nearest;
    for (size_t probe = 0; probe < seed.size(); probe += step) {
        double closest = std::numeric_limits<double>::infinity();
        for (size_t other = 0; other < seed.size(); ++other)
            if (other != probe)
                closest = std::min(closest, (seed[other] - seed[probe]).length());
        nearest.push_back(closest);
    }
    if (nearest.empty())
        return ExpandPlane3dSelector::CellSize;
    // The median, for which a partial sort is enough, is not pulled up by a few stray points far
    // from the rest.
    std::ranges::nth_element(nearest, nearest.begin() + long(nearest.size() / 2));
    // The diagonal of a square grid lies a root of two further than its sides.
    constexpr double ToDiagonals = 1.5;
    // With a median spacing of 0.1 the cells become 0.15 wide, just over the diagonal step of
    // 0.141, unless CellSize is larger still.
    return std::max(ExpandPlane3dSelector::CellSize, ToDiagonals * nearest[nearest.size() / 2]);
}

/// Near a plane, within a box.
class PlaneSlabVolume : public SelectionVolume {
public:
    PlaneSlabVolume(const FittedPlane& plane, const BoundingBoxTemplate<double>& box) : m_plane(plane), m_box(box) {}

    bool contains(const Point& global) const override
    {
        return m_box.contains(global) &&
               std::abs((global - m_plane.centroid).dot(m_plane.normal)) <= ExpandPlane3dSelector::Tolerance;
    }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        // A box that meets the slab's box may still miss the plane. That costs some point tests
        // but loses no point, as contains() decides.
        return global.intersects(m_box) ? VolumeOverlap::Partly : VolumeOverlap::Outside;
    }

private:
    FittedPlane m_plane;
    BoundingBoxTemplate<double> m_box;
};

/// Fits, then leaves out what does not lie on the cylinder, such as the edges of things behind it, and fits again.
std::optional<FittedCylinder> fitCylinderTrimmed(std::vector<Point> cloud, const Point& axisGuess)
{
    auto fitted = fitCylinder(cloud, axisGuess);
    // Runs three rounds at most and ends early when a round drops nothing. If a later fit fails,
    // the result is empty; the earlier fit is not brought back.
    for (int round = 0; fitted && round < 3; ++round) {
        std::vector<double> offs;
        for (const Point& point : cloud)
            offs.push_back(std::abs((point - fitted->position).cross(fitted->axis).length() - fitted->radius));
        // Sorts a copy, because offs must stay in the order of the cloud for the loop that picks
        // the points to keep.
        std::vector<double> sorted = offs;
        std::ranges::nth_element(sorted, sorted.begin() + long(sorted.size() / 2));
        // Three times the median, but at least 0.003, so that a cloud with little noise is not
        // trimmed further and further. A median of 0.002 gives a limit of 0.006, one of 0.0005
        // gives 0.003. At least half of the points stay, since the median itself is within the
        // limit.
        const double limit = std::max(0.003, 3 * sorted[sorted.size() / 2]);
        std::vector<Point> kept;
        for (size_t i = 0; i < cloud.size(); ++i)
            if (offs[i] <= limit)
                kept.push_back(cloud[i]);
        if (kept.size() == cloud.size())
            break;
        cloud = std::move(kept);
        fitted = fitCylinder(cloud, fitted->axis);
    }
    return fitted;
}

/// From the parent's parent's frame, where an object's attributes are, to global.
Mat4d<double> toGlobalOfParentOf(const Object& object)
{
    const Object* frame = object.getParent();
    return frame ? frame->calcTrafoTo(nullptr) : Mat4d<double>();
}

std::mutex& defaultRadiusLock()
{
    // Made on first use, which the language guards against two threads at once, so no other
    // static's construction can come too early for it.
    static std::mutex lock;
    return lock;
}

// To be touched only while defaultRadiusLock() is held, as the getter and the setter of SphereFit
// do. The reference must not outlive that lock.
std::vector<double>& defaultRadii()
{
    static std::vector<double> radii;
    return radii;
}

template <class Fit>
SmartPtr<Fit> activeFitIn(const Object* object, bool any)
{
    if (!object)
        return nullptr;
    // An active fit of another type fails the cast and counts as none, so the search may go on
    // among the children.
    if (auto active = dynamicCast<Fit>(ObjectFit::getActiveIn(object).get()))
        return SmartPtr<Fit>(active);
    if (!any)
        return nullptr;
    // Takes the first child of the wanted type, so the order of the children decides between
    // several. Deeper descendants are not looked at.
    for (const auto& child : object->getChildren())
        if (auto* fit = dynamicCast<Fit>(child.get()))
            return SmartPtr<Fit>(fit);
    return nullptr;
}

} // namespace

std::vector<SmartPtr<ScanPointOctDataBase>> dataBasesBelow(Object& top)
{
    std::vector<SmartPtr<PtSetObject>> scans;
    // The top object may be a scan itself. Should the collection below bring it again, the check
    // for known databases drops the repeat.
    if (auto* scan = dynamicCast<PtSetObject>(&top))
        scans.emplace_back(scan);
    for (const auto& scan : top.collect<PtSetObject>())
        scans.push_back(scan);
    std::vector<SmartPtr<ScanPointOctDataBase>> dataBases;
    // Scans can share a database, and listing it twice would feed its points to a fit twice. Scans
    // without a database are passed over, and the order of first appearance is kept.
    for (const auto& scan : scans)
        if (auto dataBase = scan->getDataBase(); dataBase && std::ranges::find(dataBases, dataBase) == dataBases.end())
            dataBases.push_back(std::move(dataBase));
    return dataBases;
}

std::vector<SmartPtr<Object>> scansBelow(Object& top)
{
    std::vector<SmartPtr<Object>> scans;
    // Scans that share a database are all listed here, because PlaneFit needs the position of each
    // one.
    for (const auto& scan : top.collect<PtSetObject>())
        scans.emplace_back(scan);
    return scans;
}

void forEachPointWithin(const SelectionVolume& volume, const ScanPointOctDataBase& dataBase,
                        const std::function<void(const Point&)>& sink)
{
    // Without a recorded frame the volume is applied to the scan where it lies now.
    forEachPointWithin(volume, dataBase, dataBase.getTrafoToGlobal(), sink);
}

void forEachPointWithin(const SelectionVolume& volume, const ScanPointOctDataBase& dataBase,
                        const Mat4d<double>& selectedIn, const std::function<void(const Point&)>& sink)
{
    // Two frames are at work: the volume meets the points where the scan lay when they were
    // selected, while they are handed on where it lies now. If the scan has since moved by 1 along
    // x, the same points are taken and come out 1 further along x.
    const SelectionRegion region = volume.regionIn(selectedIn);
    const Mat4d<double> toGlobal = dataBase.getTrafoToGlobal();
    readCandidates(dataBase, region, [&](const Point& point) {
        if (region.contains(point))
            sink(toGlobal.transformPoint(point));
    });
}

void forEachPointWithin(const SelectionVolume& volume, Object& top, const std::function<void(const Point&)>& sink)
{
    for (const auto& dataBase : dataBasesBelow(top))
        forEachPointWithin(volume, *dataBase, sink);
}

std::vector<Vec3d<double>> readSelectedPoints(PtSelectionFormula& formula, Object& top)
{
    // A formula that yields no volume selects nothing, which the caller sees as an empty list.
    const auto volume = volumeOf(formula);
    return volume ? readPointsWithin(*volume, top) : std::vector<Point>{};
}

std::vector<Vec3d<double>> readSelectedPoints(const SelectionEntry& entry)
{
    std::vector<Point> points;
    PointSet* grid = entry.getPoints();
    const auto scan = grid->getContainer();
    // Held until the return, as the cells and points below are read under it. When the lock cannot
    // be had, the result is empty, just as for a selection without points.
    PtDataAccessLock lock(entry.getAccess(), PtDataAccessLock::Strategy::TryThenTimeout);
    if (!scan || !lock.isLocked() || !entry.isAvailable())
        return points;
    const Mat4d<double> toGlobal = scan->calcTrafoTo(nullptr);
    const Rect rect = entry.getRect();
    // The right and bottom edges are exclusive: left 2 and right 5 visit columns 2, 3 and 4.
    for (int column = rect.left; column < rect.right; ++column)
        for (int row = rect.top; row < rect.bottom; ++row) {
            if (!entry.isSelected({column, row}))
                continue;
            const size_t index = grid->hitTest({column, row});
            // A selected cell may have no point behind it. The positions are in the scan's frame
            // and leave here in the global one.
            if (index != PtDataScan::NoPoint)
                points.push_back(toGlobal.transformPoint(Point(grid->getScanPt(index).position)));
        }
    return points;
}

// ShapeFit

void ShapeFit::setSelectionFormula(SmartPtr<PtSelectionFormula> formula)
{
    // The recorded frames belong to the former formula's selection, so they go in the same locked
    // step as the formula changes.
    std::scoped_lock lock(m_formulaLock);
    m_formula = std::move(formula);
    m_selectedIn.clear();
}

void ShapeFit::selectFromScansWhereTheyLie()
{
    // getFormula() takes m_formulaLock too, so it has to be called before this method locks it
    // further down.
    const auto root = Models::theRoot();
    if (!root || !getFormula())
        return;
    Frames frames;
    for (auto& dataBase : dataBasesBelow(*root)) {
        // Taken first, since the next statement moves the pointer away.
        const Mat4d<double> toGlobal = dataBase->getTrafoToGlobal();
        frames.emplace_back(std::move(dataBase), toGlobal);
    }
    // The frames are gathered before the lock is taken, so that other threads wait for the
    // exchange alone and not for the walk through the model.
    std::scoped_lock lock(m_formulaLock);
    m_selectedIn = std::move(frames);
}

SmartPtr<PtSelectionFormula> ShapeFit::getFormula() const
{
    // Hands out a pointer of the caller's own, so that a formula set meanwhile by another thread
    // does not disturb the one in use.
    std::scoped_lock lock(m_formulaLock);
    return m_formula;
}

std::vector<Vec3d<double>> ShapeFit::readPoints() const
{
    // A formula takes precedence over selected cells. With a formula but no root or no volume the
    // result is empty; it does not fall back to the cells.
    if (const auto formula = getFormula()) {
        const auto root = Models::theRoot();
        const auto volume = root ? volumeOf(*formula) : nullptr;
        if (!volume)
            return {};
        Frames selectedIn;
        {
            // Copies the frames so that the lock is not held during the reading of the points,
            // which can take long.
            std::scoped_lock lock(m_formulaLock);
            selectedIn = m_selectedIn;
        }
        std::vector<Point> points;
        for (const auto& dataBase : dataBasesBelow(*root)) {
            // A database that was not there when the frames were recorded has no entry and is
            // selected where it lies now.
            const auto taken = std::ranges::find(selectedIn, dataBase, &Frames::value_type::first);
            const Mat4d<double> frame = taken != selectedIn.end() ? taken->second : dataBase->getTrafoToGlobal();
            forEachPointWithin(*volume, *dataBase, frame, [&](const Point& point) { points.push_back(point); });
        }
        return points;
    }
    const auto entry = getSelectionData();
    return entry ? readSelectedPoints(*entry) : std::vector<Point>{};
}

bool ShapeFit::fitParent(const Object* frame)
{
    Object* parent = getParent();
    if (!parent || !checkUpdateFit(parent))
        return false;
    // Stays in force until the method returns, and so covers the attributes that fitTo writes.
    UpdateScope updating(*this);
    // Must come before the reading. It ties the selection to where the scans lie at this moment,
    // so that a later measureAgain() still picks the same points after a scan has been moved.
    selectFromScansWhereTheyLie();
    const auto points = readPoints();
    // A caller passes a frame for an object that is not in the model yet, because such an object
    // has no parent to take it from.
    const Mat4d<double> frameToGlobal = frame ? frame->calcTrafoTo(nullptr) : toGlobalOfParentOf(*parent);
    // Empty input ends here, so a fitTo may divide by the number of points.
    if (points.empty() || !fitTo(points, *parent, frameToGlobal))
        return false;
    updateState();
    return true;
}

std::optional<ObjectFit::VaryStatistics> ShapeFit::measureAgain()
{
    // The distance function is made under the lock but used after it, so that reading the points
    // does not hold the lock. A slab gets no such function and therefore yields no statistics.
    SurfaceDistance distance;
    {
        const AllocMain lock;
        const Object* object = getParent();
        distance = object && !isA<Slab>(object) ? distanceToSurfaceOf(*object) : nullptr;
    }
    if (!distance)
        return std::nullopt;
    const std::vector<Point> points = readPoints();
    if (points.empty())
        return std::nullopt;
    return measureDeviation(points, distance);
}

std::vector<SmartPtr<Object>> ShapeFit::measuredScans() const
{
    // A formula can draw on any scan of the model, so all of them are returned, even those that
    // gave no point. Selected cells belong to a single scan.
    if (getFormula()) {
        const auto root = Models::theRoot();
        return root ? scansBelow(*root) : std::vector<SmartPtr<Object>>{};
    }
    const auto entry = getSelectionData();
    SmartPtr<Object> scan = entry && entry->getPoints() ? entry->getPoints()->getContainer() : nullptr;
    return scan ? std::vector{scan} : std::vector<SmartPtr<Object>>{};
}

void ShapeFit::keepStatistics(size_t numPoints, const FitDeviation& deviation)
{
    VaryStatistics statistics;
    statistics.meanDistance = deviation.mean;
    statistics.rmsDistance = deviation.rms;
    statistics.numPoints = numPoints;
    setObjectParam({}, &statistics);
    set(MeanDistance, deviation.mean);
    set(RmsDistance, deviation.rms);
}

// PointFit

SmartPtr<Point3d> PointFit::createFitTo(const Plane* plane, const Vec3d<double>& direction, Object* parent)
{
    if (!plane || !parent)
        return nullptr;
    // The ray starts at the origin of the parent's own frame, so that frame is used in full. The
    // plane's attributes are given in the frame of its parent, hence the different call for it.
    // The two meet in the global frame.
    const Mat4d<double> scanToGlobal = parent->calcTrafoTo(nullptr);
    const Mat4d<double> planeToGlobal = toGlobalOfParentOf(*plane);
    const auto hit =
        intersectRayWithPlane(scanToGlobal.transformPoint(Point()), scanToGlobal.transformDirection(direction),
                              planeToGlobal.transformPoint(plane->get(Plane::Position)),
                              planeToGlobal.transformDirection(plane->get(Plane::Normal)));
    // A ray that does not meet the plane gives no point, and nothing has been made by then.
    if (!hit)
        return nullptr;
    Mat4d<double> globalToScan = scanToGlobal;
    globalToScan.invert();
    auto point = make<Point3d>();
    // The position is in the parent's frame, but the new point is not added to the parent; that is
    // left to the caller.
    point->set(Point3d::Position, globalToScan.transformPoint(*hit));
    auto fit = make<PointFit>();
    fit->setName(plane->getName());
    point->addChild(fit);
    return point;
}

SmartPtr<PointFit> PointFit::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<PointFit>(object, any);
}

bool PointFit::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    Point mean;
    for (const Point& point : points)
        mean += point;
    mean /= double(points.size());
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    parent.set(Point3d::Position, globalToFrame.transformPoint(mean));
    FitDeviation spread;
    // Needs a second pass, since the distances are taken from the finished mean. Points at x = 0,
    // 0 and 3 have their mean at 1 and distances of 1, 1 and 2, which gives a mean distance of
    // 1.33 and an RMS of 1.41.
    for (const Point& point : points) {
        spread.mean += (point - mean).length();
        spread.rms += (point - mean).squaredLength();
    }
    spread.mean /= double(points.size());
    spread.rms = std::sqrt(spread.rms / double(points.size()));
    keepStatistics(points.size(), spread);
    return true;
}

// PlaneFit

SmartPtr<PlaneFit> PlaneFit::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<PlaneFit>(object, any);
}

bool PlaneFit::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    auto* plane = dynamicCast<Plane>(&parent);
    const auto fitted = plane ? fitPlane(points) : std::nullopt;
    if (!fitted)
        return false;
    // Drawn from its front only, a plane that faced away from its scanners would not show where they saw it.
    std::vector<Point> stations;
    // The translation of a scan's transformation is where its origin lies in the global frame,
    // which is taken as its station.
    for (const auto& scan : measuredScans())
        stations.push_back(scan->calcTrafoTo(nullptr).getTranslation());
    const Point normal = facing(fitted->normal, sightFromStations(points, stations));
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    plane->set(Plane::Position, globalToFrame.transformPoint(fitted->centroid));
    // Normalised after the transformation, so that the stored normal has unit length even if the
    // frame scales.
    plane->set(Plane::Normal, globalToFrame.transformDirection(normal).normalized());
    keepStatistics(points.size(), fitted->deviation);
    return true;
}

// SlabFit

SmartPtr<SlabFit> SlabFit::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<SlabFit>(object, any);
}

bool SlabFit::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    auto* slab = dynamicCast<Slab>(&parent);
    // The slab's present normal, brought into the global frame of the points, guides the fit.
    const auto fitted =
        slab ? fitSlab(points, frameToGlobal.transformDirection(slab->get(Slab::Normal))) : std::nullopt;
    if (!fitted)
        return false;
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    // The slab's position and normal are those of its fitted top face, and the thickness is
    // measured from there.
    slab->set(Slab::Position, globalToFrame.transformPoint(fitted->top.centroid));
    slab->set(Slab::Normal, globalToFrame.transformDirection(fitted->top.normal).normalized());
    // With no thickness found, for instance, the slab keeps the one it has.
    if (fitted->thickness > 0)
        slab->set(Slab::Thickness, fitted->thickness);
    keepStatistics(points.size(), fitted->deviation);
    return true;
}

// PlaneExFit

SmartPtr<PlaneExFit> PlaneExFit::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<PlaneExFit>(object, any);
}

bool PlaneExFit::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    auto* plane = dynamicCast<PlaneEx>(&parent);
    auto fitted = plane ? fitPlane(points) : std::nullopt;
    if (!fitted)
        return false;
    // A fitted normal may point to either side. The plane keeps facing the way it did, and the
    // flip comes before the outline is made, so that the outline is built on the final normal.
    if (fitted->normal.dot(frameToGlobal.transformDirection(plane->get(PlaneEx::Normal))) < 0)
        fitted->normal = -fitted->normal;
    // Nothing has been written up to here, so a plane whose outline fails keeps its former
    // position, normal and outline together.
    const auto outline = outlineOnPlane(points, *fitted, CellSize);
    if (!outline)
        return false;
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    const auto inFrame = [&](const Polygon3d& polygon) {
        Polygon3d local;
        for (const Point& point : polygon)
            local.push_back(globalToFrame.transformPoint(point));
        return local;
    };
    std::vector<Polygon3d> holes;
    for (const auto& hole : outline->holes)
        holes.push_back(inFrame(hole));
    plane->set(PlaneEx::Position, globalToFrame.transformPoint(fitted->centroid));
    plane->set(PlaneEx::Normal, globalToFrame.transformDirection(fitted->normal).normalized());
    plane->set(PlaneEx::Outline, inFrame(outline->outline));
    plane->set(PlaneEx::Holes, holes);
    keepStatistics(points.size(), fitted->deviation);
    return true;
}

// SphereFit

std::vector<double> SphereFit::getDefaultRadius()
{
    // Returns a copy made under the lock, which the caller can read while another thread sets new
    // radii.
    std::scoped_lock lock(defaultRadiusLock());
    return defaultRadii();
}

void SphereFit::setDefaultRadius(std::vector<double> radii)
{
    std::scoped_lock lock(defaultRadiusLock());
    defaultRadii() = std::move(radii);
}

SmartPtr<SphereFit> SphereFit::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<SphereFit>(object, any);
}

bool SphereFit::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    auto* sphere = dynamicCast<Sphere>(&parent);
    auto fitted = sphere ? fitSphere(points) : std::nullopt;
    if (!fitted)
        return false;
    // Snaps to the nearest known radius, read from this fit's own attribute and not from the
    // shared defaults. The tolerance is relative to the known radius. If 0.07 and 0.0725 are both
    // within it of a fitted 0.0728, then 0.0725 wins, being 0.0003 away instead of 0.0028. Radii
    // of zero or less are ignored.
    if (const auto* radii = findAttribute<std::vector<double>>(AttrNames::key(AttrName::DefaultRadius))) {
        std::optional<double> known;
        for (const double radius : radii->get())
            if (radius > 0 && std::abs(fitted->radius - radius) <= KnownRadiusTolerance * radius &&
                (!known || std::abs(fitted->radius - radius) < std::abs(fitted->radius - *known)))
                known = radius;
        // The sphere is fitted again with the radius held, starting from the free fit's centre. If
        // that fails, the free fit stands.
        if (known)
            if (const auto ofKnownRadius = fitSphereOfRadius(points, *known, fitted->center))
                fitted = ofKnownRadius;
    }
    // The sphere's position goes into the frame of its attributes, whereas the fit's own Center
    // stays global.
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    sphere->set(Sphere::Position, globalToFrame.transformPoint(fitted->center));
    sphere->set(Sphere::Radius, fitted->radius);
    set(Center, fitted->center);
    set(Radius, fitted->radius);
    set(MeanDeviation, fitted->deviation.mean);
    set(RmsDeviation, fitted->deviation.rms);
    keepStatistics(points.size(), fitted->deviation);
    return true;
}

// PipeFitSVD

bool PipeFitSVD::createFitTo(const SmartPtr<PtReference>& reference, const SmartPtr<Pipe>& pipe)
{
    if (!reference || !pipe)
        return false;
    auto fit = make<PipeFitSVD>();
    const auto entry = reference->getSelectionData();
    // The selection must be set and the fit added to the pipe before fitParent() runs, which reads
    // the points from the one and finds the pipe through the other.
    fit->setSelectionData(entry);
    pipe->addChild(fit);
    // A pipe that is not yet in the model is in the frame of the scan whose cells it is fitted to, where it will go.
    const auto scan = entry && !pipe->getParent() ? entry->getPoints()->getContainer() : nullptr;
    return fit->fitParent(scan.get());
}

SmartPtr<PipeFitSVD> PipeFitSVD::getActiveIn(const Object* object, bool any)
{
    return activeFitIn<PipeFitSVD>(object, any);
}

bool PipeFitSVD::fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal)
{
    auto* pipe = dynamicCast<Pipe>(&parent);
    if (!pipe)
        return false;
    // Starts from where the pipe lies: what is far from its surface belongs to something else.
    const Point axis = frameToGlobal.transformDirection(pipe->get(Pipe::Axis)).normalized();
    const Point position = frameToGlobal.transformPoint(pipe->get(Pipe::Position));
    const double radius = pipe->get(Pipe::Radius);
    // Keeps the points within 30 percent of the radius from the surface, but at least 0.01. A
    // radius of 0.05 takes points 0.035 to 0.065 from the axis; one of 0.02 takes those from 0.01
    // to 0.03.
    std::vector<Point> near;
    for (const Point& point : points)
        if (std::abs((point - position).cross(axis).length() - radius) <= std::max(0.01, 0.3 * radius))
            near.push_back(point);
    // With fewer than six points near the present pipe its placement is no help, so all points are
    // used and the trimming has to sort them out. The present axis remains the first guess.
    const auto fitted =
        fitCylinderTrimmed(near.size() >= 6 ? std::move(near) : std::vector<Point>(points.begin(), points.end()), axis);
    // Cells come from one scan; a formula may take the points of several, which see the pipe from around.
    if (!fitted || !fitted->fixesRadius() || (!getFormula() && !fitted->isSeenFromOneSide()))
        return false;
    const Mat4d<double> globalToFrame = frameToGlobal.inverted();
    pipe->set(Pipe::Position, globalToFrame.transformPoint(fitted->position));
    pipe->set(Pipe::Axis, globalToFrame.transformDirection(fitted->axis).normalized());
    pipe->set(Pipe::Radius, fitted->radius);
    pipe->set(Pipe::Length, fitted->length);
    keepStatistics(points.size(), fitted->deviation);
    return true;
}

// PipeDetector

bool PipeDetector::findParams(const PointSet& points, Vec2i axisStart, Vec2i axisEnd, Vec2i acrossStart,
                              Vec2i acrossEnd)
{
    // Reset first, so that an early return leaves no result of a former call behind.
    m_finding = Finding::NoPipe;
    m_cylinder = {};
    PtDataAccessLock lock(points.getAccess(), PtDataAccessLock::Strategy::TryThenTimeout);
    if (!lock.isLocked() || !points.isAvailable())
        return false;
    // Points stay in the scan's own frame here, and so does the cylinder found from them.
    const auto pointAt = [&](Vec2i cell) -> std::optional<Point> {
        const size_t index = points.hitTest(cell);
        if (index == PtDataScan::NoPoint)
            return {};
        return Point(points.getScanPt(index).position);
    };
    // The axis runs along the stroke over the pipe's surface; the points of the quadrilateral between the strokes'
    // ends (the axis stroke swept across the pipe) are the pipe's.
    const auto start = pointAt(axisStart), end = pointAt(axisEnd);
    // Both ends of the axis stroke must hit a point, and two hits at practically the same place
    // give no direction.
    if (!start || !end || (*end - *start).length() < 1e-6)
        return false;
    // The cross product of the strokes, in cells, is zero when they are parallel or one has no
    // length. They span no area then, and det below, the same product, could not be divided by.
    const Vec2i along = axisEnd - axisStart, across = acrossEnd - acrossStart;
    if (std::abs(double(along.x) * across.y - double(along.y) * across.x) < 1e-9)
        return false;

    // Cells within the parallelogram spanned by the axis stroke and the across stroke, centred on the axis stroke.
    std::vector<Point> cloud;
    const SVec2d<double> alongD(along.x, along.y), acrossD(across.x, across.y);
    const double det = alongD.x * acrossD.y - alongD.y * acrossD.x;
    const Rect grid = points.getRect();
    // The across stroke gives a direction and a length alone; where it was drawn does not matter
    // for the area.
    const SVec2d<double> middle = SVec2d<double>(axisStart.x + axisEnd.x, axisStart.y + axisEnd.y) / 2.0;
    const SVec2d<double> corners[] = {middle + alongD * 0.5 + acrossD * 0.5, middle + alongD * 0.5 - acrossD * 0.5,
                                      middle - alongD * 0.5 + acrossD * 0.5, middle - alongD * 0.5 - acrossD * 0.5};
    // The bounding box of the corners limits the loops, and the grid's edges, exclusive at the
    // right and bottom, limit them further. Strokes may thus reach beyond the grid.
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const SVec2d<double>& corner : corners) {
        left = std::min(left, corner.x), right = std::max(right, corner.x);
        top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
    }
    for (int column = std::max(grid.left, int(std::floor(left))); column <= std::min(grid.right - 1, int(right));
         ++column)
        for (int row = std::max(grid.top, int(std::floor(top))); row <= std::min(grid.bottom - 1, int(bottom)); ++row) {
            const SVec2d<double> offset = SVec2d<double>(column, row) - middle;
            // Solves offset = s * along + t * across; a cell is inside when both are within half a
            // stroke of the middle. For along (10, 0) and across (0, 4), det is 40: offset (5, 1)
            // gives s = 0.5 and t = 0.25 and is taken, offset (5, 3) gives t = 0.75 and is not.
            const double s = (offset.x * acrossD.y - offset.y * acrossD.x) / det;
            const double t = (alongD.x * offset.y - alongD.y * offset.x) / det;
            if (std::abs(s) <= 0.5 && std::abs(t) <= 0.5)
                if (const auto point = pointAt({column, row}))
                    cloud.push_back(*point);
        }
    // What the scanner saw past the pipe's edges lies farther away than the pipe can reach. The pipe's width comes
    // from the directions of the across stroke, whose ends may lie just off the pipe.
    double nearest = INFINITY;
    for (const Point& point : {*start, *end})
        nearest = std::min(nearest, point.length());
    // Angle times distance approximates the width: 0.1 radians at a distance of 5 make 0.5, so
    // points further than 5.5 from the scanner are dropped. With no angle between the ends the
    // width is 0 and the filter is off, as it would otherwise remove nearly everything.
    const double width = double(points.cellToDirection(acrossStart).angle(points.cellToDirection(acrossEnd))) * nearest;
    std::erase_if(cloud, [&](const Point& point) { return width > 0 && point.length() > nearest + width; });

    const auto fitted = fitCylinderTrimmed(std::move(cloud), *end - *start);
    if (!fitted)
        return false;
    // Kept even if the radius turns out not to be fixed. The method returns false then, but
    // m_finding tells this case from one where no cylinder was found.
    m_cylinder = *fitted;
    m_finding = fitted->fixesRadius() && fitted->isSeenFromOneSide() ? Finding::Pipe : Finding::RadiusNotFixed;
    return m_finding == Finding::Pipe;
}

// ExpandPlane3dSelector

void ExpandPlane3dSelector::setInitialSelection(SmartPtr<PtSelectionFormula> seed)
{
    m_seed = std::move(seed);
}

std::shared_ptr<const SelectionVolume> ExpandPlane3dSelector::makeVolume(const AttrContainer* /*link*/) const
{
    const auto root = Models::theRoot();
    if (!m_seed || !root)
        return nullptr;
    // These are global coordinates, and so are the plane, the cells and the finished volume.
    const auto seedPoints = readSelectedPoints(*m_seed, *root);
    const auto plane = fitPlane(seedPoints);
    // Points that scatter about their plane more than a surface does, such as those of a floor and a wall around the
    // corner between them, make no plane: one grown from theirs would cut across both. A few points always fit one.
    if (!plane || seedPoints.size() < MinSeedPoints || plane->deviation.rms > SeedScatter)
        return nullptr;

    // Bounds the growth: a surface that runs on is cut off at MaxExtent from the seed's centroid
    // along each axis.
    const Point reach(MaxExtent, MaxExtent, MaxExtent);
    const PlaneSlabVolume slab(*plane, {plane->centroid - reach, plane->centroid + reach});
    const double cellSize = growthCellSize(seedPoints);
    // Cells that hold at least one point near the plane, whether or not they connect to the seed.
    // The growth below picks out the connected ones.
    GrownPlaneVolume::Cells occupied;
    for (const Point& point : readPointsWithin(slab, *root))
        occupied.insert(GrownPlaneVolume::cellOf(point, cellSize));

    GrownPlaneVolume::Cells reached;
    std::vector<Vec3d<int64_t>> front;
    // Growth starts from the seed's cells that are occupied, so a seed point too far off the plane
    // starts nothing unless its cell also holds a nearer one.
    for (const Point& point : seedPoints) {
        const auto cell = GrownPlaneVolume::cellOf(point, cellSize);
        if (occupied.contains(cell) && reached.insert(cell).second)
            front.push_back(cell);
    }
    // Steps to the neighbours of a cell, diagonal ones included. Occupied cells 4 and 5 in a row
    // connect; 4 and 6 with an empty 5 between them do not, unless a way leads round. A cell
    // enters the front once, when it is first reached, so the loop ends, and the order of visits
    // does not change the result.
    while (!front.empty()) {
        const auto cell = front.back();
        front.pop_back();
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const Vec3d<int64_t> next = cell + Vec3d<int64_t>(dx, dy, dz);
                    if (occupied.contains(next) && reached.insert(next).second)
                        front.push_back(next);
                }
    }
    // The size must be the one that the cells were made with, because the volume works out a
    // point's cell anew for each test.
    return std::make_shared<GrownPlaneVolume>(*plane, cellSize, std::move(reached));
}

// UpdateFitJob

void UpdateFitJob::setFitObject(SmartPtr<ObjectFit> fit, FIT_STORAGE_TYPE storage, int /*dialogType*/)
{
    // The fields change under one lock, so that perform() sees a fit together with its own storage
    // mode.
    std::scoped_lock lock(m_lock);
    // The object of a new fit may be held by nothing else until it is filed.
    m_object = fit ? SmartPtr<Object>(fit->getParent()) : nullptr;
    // Moved last, since the parent is read from it above.
    m_fit = std::move(fit);
    m_storage = storage;
}

void UpdateFitJob::setObjectParent(SmartPtr<Object> parent)
{
    std::scoped_lock lock(m_lock);
    m_parent = std::move(parent);
}

SmartPtr<ObjectFit> UpdateFitJob::getFitObject() const
{
    std::scoped_lock lock(m_lock);
    return m_fit;
}

Result UpdateFitJob::perform()
{
    SmartPtr<ObjectFit> fit;
    SmartPtr<Object> parent;
    FIT_STORAGE_TYPE storage;
    {
        std::scoped_lock lock(m_lock);
        // Works on copies, so that the lock is free during the fit and a setter called meanwhile
        // affects the next run.
        fit = m_fit, parent = m_parent, storage = m_storage;
    }
    auto* shapeFit = dynamicCast<ShapeFit>(fit.get());
    if (!shapeFit)
        return Result::Missing;
    // An object to be filed is fitted in the frame of its new parent, where its attributes will be.
    SmartPtr<Object> object(fit->getParent());
    // Without a parent of its own choosing, the job files the object under the model's root.
    SmartPtr<Object> home = parent ? parent : SmartPtr<Object>(Models::theRoot());
    // An object that already has a parent is refitted in place, whatever the storage mode says.
    const bool file = storage == FileInModel && object && !object->getParent() && home;
    if (!shapeFit->fitParent(file ? home.get() : nullptr)) {
        // Clears the link, so that a failed run does not leave the result of an earlier one in
        // place.
        setResultLink(nullptr);
        return Result::NoUsableData;
    }
    // Comes after the fit has succeeded, so a failed one adds nothing to the model.
    if (file)
        home->addChild(object);
    auto link = make<FitResultLink>();
    link->setLinkedObject(fit);
    setResultLink(link);
    return Result::Ok;
}

// CorrespondenceSearchJob

Result CorrespondenceSearchJob::perform()
{
    // Passes on the result link of its first permanent input as its own. Without an input, or if
    // that has no link yet, the link is cleared and the job reports that there is no usable data.
    const auto input = getPermanentInput(0);
    const auto link = input ? input->getResultLink() : nullptr;
    setResultLink(link);
    return link ? Result::Ok : Result::NoUsableData;
}

} // namespace Yx
