/*
 * Fills, empties and edits the grid of a scan. Loading and unloading both end in replaceCells,
 * which puts the new grid in place under the write lock and applies the marks that deleteCells
 * left. These changes wait for that lock without a limit, so a thread that is reading the points
 * must not start one. The colour gains have a lock of their own.
 */
#include "points/scan/PointSet.h"

#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"

namespace Yx {

PointSet::PointSet(std::shared_ptr<const ScanSource> source)
    : ScanDataInterf(source ? Vec2i(source->header().columns, source->header().rows) : Vec2i()),
      m_source(std::move(source))
{}

SmartPtr<PtSetObject> PointSet::getContainer() const
{
    return getPtSetObject();
}

void PointSet::load()
{
    std::vector<ScanPt> cells = m_source->readGrid();
    // The fit needs the cells, so it comes before they are moved away.
    setAngles(ScanAngles::fit({sizeCols(), sizeRows()}, cells));
    replaceCells(std::move(cells));
}

Vec3f PointSet::getColorGains() const
{
    std::scoped_lock lock(m_gainsLock);
    return m_gains;
}

void PointSet::setColorGains(const Vec3f& gains)
{
    std::scoped_lock lock(m_gainsLock);
    m_gains = gains;
    // Lets PtDataScan skip the spin lock while the gains are all 1.
    m_hasGains = gains != Vec3f(1, 1, 1);
}

void PointSet::unload()
{
    replaceCells({});
}

void PointSet::replaceCells(std::vector<ScanPt> cells)
{
    const PtDataAccessLock lock(&m_access, PtDataAccessLock::Strategy::Wait, PtDataAccessLock::Mode::Write);
    for (size_t i = 0; i < std::min(cells.size(), m_deletedCells.size()); ++i) {
        if (m_deletedCells[i])
            cells[i] = ScanPt();
    }
    // The old grid leaves in the parameter and is freed after the lock is released, so readers do
    // not wait for that.
    m_cells.swap(cells);
    m_available = !m_cells.empty();
}

std::vector<Vec3f> PointSet::deleteCells(std::span<const CellRun> cells)
{
    const PtDataAccessLock lock(&m_access, PtDataAccessLock::Strategy::Wait, PtDataAccessLock::Mode::Write);
    std::vector<Vec3f> positions;
    m_deletedCells.resize(size());
    const Rect rect = getRect();
    for (const CellRun& run : cells) {
        if (run.first.x < rect.left || run.first.x >= rect.right)
            continue;
        // With 100 rows, a run of 20 from row 90 is cut to rows 90 to 99; in column 2 these are
        // indices 290 to 299.
        const int top = std::max(run.first.y, rect.top), bottom = std::min(run.first.y + run.count, rect.bottom);
        for (int row = top; row < bottom; ++row) {
            const size_t index = size_t(run.first.x) * size_t(sizeRows()) + size_t(row);
            // Marked even while no grid is loaded; replaceCells then empties the cell on the next
            // load.
            m_deletedCells[index] = true;
            if (index < m_cells.size() && m_cells[index].isValid()) {
                positions.push_back(m_cells[index].position);
                m_cells[index] = ScanPt();
            }
        }
    }
    return positions;
}

// Leaves no marks in m_deletedCells, so the next load shows whatever the source then holds.
void PointSet::deleteCellsWhere(const std::function<bool(const Vec3f&)>& deleted)
{
    const PtDataAccessLock lock(&m_access, PtDataAccessLock::Strategy::Wait, PtDataAccessLock::Mode::Write);
    for (ScanPt& cell : m_cells) {
        if (cell.isValid() && deleted(cell.position))
            cell = ScanPt();
    }
}

} // namespace Yx
