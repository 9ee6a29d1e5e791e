// What the points of a loaded grid and those of the scan's databases have to do with each other when points are
// deleted. A chunked octree keeps a point by its unit cell, so a grid point stands for the cell it falls into; a
// legacy octree keeps it to a few micrometres, so it stands for the points that lie that close.

#include "points/ChunkedSelection.h"
#include "points/PtSelectionOctree.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtSetObject.h"

#include <unordered_set>

namespace Yx {

namespace {

// In the units of the database's frame. It is both the greatest distance at which two points count
// as the same and the edge of the cells in which NearbyPoints sorts them.
constexpr double LegacyTolerance = 0.0005;

// One database of a scan, with the matrix that takes a position from the scan's frame into the
// frame in which that database keeps its points.
struct DataBaseOfScan {
    SmartPtr<ScanPointOctDataBase> dataBase;
    Mat4d<double> scanToDataBase;
};

// The own database comes first, then the project's, each only if it is set. The matrix goes from
// the scan to the global frame and from there back into the database's. It is worked out at the
// time of the call, so it doesn't follow a scan that is moved later.
std::vector<DataBaseOfScan> dataBasesOf(const PtSetObject& scan)
{
    std::vector<DataBaseOfScan> dataBases;
    for (auto dataBase : {scan.getOwnDataBase(), scan.getProjectDataBase()}) {
        if (dataBase)
            dataBases.push_back({dataBase, scan.calcTrafoTo(nullptr) * dataBase->getTrafoToGlobal().inverted()});
    }
    return dataBases;
}

// The key of the unit cell that holds the point. With origin 0, scale 0.001 and depth 10, x =
// 0.0125 gives 12.5 and so cell 12 of 0 to 1023. A point outside the cube gets the nearest border
// cell: -0.3 units become 0, and 1500 become 1023. Clamping comes before the cast, since casting a
// negative double to uint32_t is undefined.
uint64_t unitKeyOf(const pc2_Octree& records, const Vec3d<double>& point)
{
    const double most = std::ldexp(1.0, records.depth) - 1;
    const Vec3d<double> unit = (point - records.origin) * (1 / records.scale);
    const auto axis = [&](double value) { return uint32_t(std::clamp(std::floor(value), 0.0, most)); };
    return OctreeFormat::interleave({axis(unit.x), axis(unit.y), axis(unit.z)});
}

/// Points of a database's frame, found again within a tolerance.
class NearbyPoints {
public:
    explicit NearbyPoints(double tolerance) : m_tolerance(tolerance) {}

    void add(const Vec3d<double>& point)
    {
        m_cells.insert(cellOf(point));
        m_points.push_back(point);
        m_bounds.add(point);
    }
    // A cell is as wide as the tolerance, so a match can only lie in the point's cell or one of
    // its 26 neighbours: 0.00049 and 0.00051 fall into cells 0 and 1, yet are close. The lookup
    // only rules points out cheaply. The first occupied cell leads to a measurement against all
    // points, whose answer is final, so no further cell is tried.
    bool contains(const Vec3d<double>& point) const
    {
        const auto [x, y, z] = cellOf(point);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz)
                    if (m_cells.contains({x + dx, y + dy, z + dz}))
                        return std::ranges::any_of(m_points, [&](const auto& p) {
                            return (p - point).squaredLength() <= m_tolerance * m_tolerance;
                        });
        return false;
    }
    const BoundingBoxTemplate<double>& bounds() const { return m_bounds; }

private:
    using Cell = std::tuple<int64_t, int64_t, int64_t>;
    struct CellHash {
        size_t operator()(const Cell& cell) const
        {
            const auto [x, y, z] = cell;
            return std::hash<int64_t>()(x * 73856093 ^ y * 19349663 ^ z * 83492791);
        }
    };

    // Rounds down, not towards zero, so that the cells on both sides of zero are equally wide:
    // -0.0002 belongs to cell -1, not to cell 0.
    Cell cellOf(const Vec3d<double>& p) const
    {
        return {int64_t(std::floor(p.x / m_tolerance)), int64_t(std::floor(p.y / m_tolerance)),
                int64_t(std::floor(p.z / m_tolerance))};
    }

    double m_tolerance;
    std::unordered_set<Cell, CellHash> m_cells;
    std::vector<Vec3d<double>> m_points;
    BoundingBoxTemplate<double> m_bounds;
};

// Never claims that a cell is wholly covered: the box around the deleted points says nothing about
// the gaps between them, so the test of the single point has to decide there.
SelectionRegion::Overlap overlapOf(const BoundingBoxTemplate<double>& cell, const BoundingBoxTemplate<double>& points,
                                   double margin)
{
    const bool apart = cell.max.x < points.min.x - margin || cell.min.x > points.max.x + margin ||
                       cell.max.y < points.min.y - margin || cell.min.y > points.max.y + margin ||
                       cell.max.z < points.min.z - margin || cell.min.z > points.max.z + margin;
    return apart ? SelectionRegion::Overlap::Outside : SelectionRegion::Overlap::Partly;
}

/// What of the database the grid's deleted points stand for.
DeletedPoints deletedIn(const DataBaseOfScan& target, std::span<const Vec3f> positions)
{
    ScanPointOctDataBase& dataBase = *target.dataBase;
    PtSelectionOctree selection;
    if (dataBase.isPC2()) {
        const pc2_Octree& records = dataBase.getChunkedOctree()->records();
        std::vector<uint64_t> keys;
        BoundingBoxTemplate<double> bounds;
        for (const Vec3f& position : positions) {
            const Vec3d<double> point = target.scanToDataBase.transformPoint(Vec3d<double>(position));
            keys.push_back(unitKeyOf(records, point));
            bounds.add(point);
        }
        // The binary search below needs the keys in order. Several grid points in one unit cell
        // leave equal keys, which do no harm.
        std::ranges::sort(keys);
        // A point that shares a unit cell with a deleted one may lie up to a cell's edge outside
        // the bounds. With scale 0.001, 0.0121 and 0.0129 are both in cell 12, though the bounds
        // may end at 0.0121.
        const double margin = records.scale;
        selection.select(
            dataBase,
            {[&](const Vec3d<double>& p) { return std::ranges::binary_search(keys, unitKeyOf(records, p)); },
             [&](const BoundingBoxTemplate<double>& cell) { return overlapOf(cell, bounds, margin); }},
            true);
    } else {
        NearbyPoints nearby(LegacyTolerance);
        for (const Vec3f& position : positions)
            nearby.add(target.scanToDataBase.transformPoint(Vec3d<double>(position)));
        selection.select(dataBase,
                         {[&](const Vec3d<double>& p) { return nearby.contains(p); },
                          [&](const BoundingBoxTemplate<double>& cell) {
                              return overlapOf(cell, nearby.bounds(), LegacyTolerance);
                          }},
                         true);
    }
    return selection.getDeletedPoints(dataBase);
}

/// Whether the database hides the grid point, given in the scan's frame.
std::function<bool(const Vec3f&)> hiddenIn(const DataBaseOfScan& source)
{
    // Returns null when the database hides nothing, so that callers can skip the test for each
    // point. The answer rests on the deletions as they are now; later ones need a new function.
    const ScanPointOctDataBase& dataBase = *source.dataBase;
    const DeletedPoints deleted = dataBase.getDeletedPoints();
    const Mat4d<double> toDataBase = source.scanToDataBase;
    if (dataBase.isPC2()) {
        if (!deleted.chunked)
            return nullptr;
        const pc2_Octree& records = dataBase.getChunkedOctree()->records();
        return [tree = deleted.chunked, &records, toDataBase](const Vec3f& position) {
            const uint64_t key = unitKeyOf(records, toDataBase.transformPoint(Vec3d<double>(position)));
            return selectionAt(tree, key, records.depth).isSelected();
        };
    }
    if (deleted.legacy.empty())
        return nullptr;
    auto nearby = std::make_shared<NearbyPoints>(LegacyTolerance);
    // The legacy deletions are indices into a leaf's points, whose positions are decoded with the
    // leaf's bounding box.
    for (const auto& [leaf, positions] : deleted.legacy) {
        const auto data = leaf->getPointData();
        for (const uint32_t position : positions)
            nearby->add(data->getPoints()[position].getPosition(leaf->getBoundingBox()));
    }
    return [nearby, toDataBase](const Vec3f& position) {
        return nearby->contains(toDataBase.transformPoint(Vec3d<double>(position)));
    };
}

} // namespace

// The grid goes first, because the positions it hands back are what the databases are searched
// for. The message follows once grid and databases agree. The result counts grid points, not the
// database points that went with them.
size_t PtSetObject::deleteGridCells(std::span<const CellRun> cells)
{
    const auto points = getPointSet();
    if (!points || cells.empty())
        return 0;
    const std::vector<Vec3f> positions = points->deleteCells(cells);
    if (positions.empty())
        return 0;
    for (const DataBaseOfScan& target : dataBasesOf(*this))
        target.dataBase->addPermanentDeletion(deletedIn(target, positions));
    markModified();
    send(Message::PointsChanged);
    return positions.size();
}

size_t PtSetObject::deleteGridCells(std::span<const Vec2i> cells)
{
    std::vector<CellRun> runs;
    for (const Vec2i cell : cells)
        runs.push_back({cell});
    // One call for all runs, so that the databases are searched once and one message is sent.
    return deleteGridCells(runs);
}

// The opposite direction to `deleteGridCells`: the databases decide and only the grid changes. It
// sends no message itself.
void PtSetObject::hideDeletedCells()
{
    const auto points = getPointSet();
    if (!points)
        return;
    for (const DataBaseOfScan& source : dataBasesOf(*this)) {
        if (const auto hidden = hiddenIn(source))
            points->deleteCellsWhere(hidden);
    }
}

std::function<bool(size_t, const Vec3f&)> PtSetObject::getDeletedSourcePoints() const
{
    std::vector<std::function<bool(const Vec3f&)>> hidden;
    for (const DataBaseOfScan& source : dataBasesOf(*this)) {
        if (auto test = hiddenIn(source))
            hidden.push_back(std::move(test));
    }
    std::vector<bool> cells;
    if (const auto points = getPointSet()) {
        // The flags are copied under the lock, so the returned function needs none.
        const PtDataAccessLock lock(&points->m_access, PtDataAccessLock::Strategy::Wait);
        cells = points->m_deletedCells;
    }
    if (hidden.empty() && std::ranges::find(cells, true) == cells.end())
        return nullptr;
    return [cells = std::move(cells), hidden = std::move(hidden)](size_t cell, const Vec3f& position) {
        // A cell beyond the flags, as when there is no grid, counts as not deleted there; the
        // databases are still asked.
        return (cell < cells.size() && cells[cell]) ||
               std::ranges::any_of(hidden, [&](const auto& isHidden) { return isHidden(position); });
    };
}

void PtSetObject::followDeletions()
{
    {
        std::scoped_lock lock(m_loadingLock);
        const auto points = getPointSet();
        if (!isLoaded() || !points || !points->isAvailable())
            return;
        // Hiding has to come after reading, since it works on the points that the grid then holds.
        points->load();
        hideDeletedCells();
    }
    // Sent after the lock is released: std::mutex is not recursive, so a receiver needing it on
    // this thread would otherwise block.
    send(Message::PointsChanged);
}

} // namespace Yx
