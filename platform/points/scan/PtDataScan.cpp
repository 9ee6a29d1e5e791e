/*
 * Reads the grid of a PointSet, either cell by cell with the colour gains applied or by leading a
 * visitor through the selected cells. Nothing here takes the points' lock: the caller holds it
 * through getAccess for as long as it reads. A visitor that wants every cell and can judge blocks
 * goes through runVisitorByBlocks, others go column by column. Either way a Stop from the visitor
 * ends the walk at once.
 */
#include "points/scan/PtDataScan.h"

#include "points/scan/PointSet.h"

namespace Yx {

PtDataAccess* PtDataScan::getAccess() const
{
    return &getPoints()->m_access;
}

bool PtDataScan::isAvailable() const
{
    // Readable without the lock, but the grid may come or go right after; only under the lock does
    // the answer last.
    return getPoints()->m_available;
}

size_t PtDataScan::hitTest(Vec2i cell) const
{
    if (!getRect().contains(cell))
        return NoPoint;
    const size_t index = size_t(cell.x) * size_t(getPoints()->sizeRows()) + size_t(cell.y);
    return getScanPt(index).isValid() ? index : NoPoint;
}

Vec3f PtDataScan::colorGains() const
{
    const PointSet& points = *getPoints();
    return points.hasColorGains() ? points.getColorGains() : Vec3f(1, 1, 1);
}

ScanPt PtDataScan::getScanPt(size_t index) const
{
    const PointSet& points = *getPoints();
    const auto& cells = points.m_cells;
    // The cell is looked at first, so that colourless points do not cost a turn at the gains'
    // lock.
    return getScanPt(index, index < cells.size() && cells[index].hasColor ? colorGains() : Vec3f(1, 1, 1));
}

ScanPt PtDataScan::getScanPt(size_t index, const Vec3f& gains) const
{
    const auto& cells = getPoints()->m_cells;
    ScanPt point = index < cells.size() ? cells[index] : ScanPt();
    if (gains != Vec3f(1, 1, 1) && point.hasColor) {
        // Rounds to the nearest value and caps it: 100 with a gain of 1.2 gives 120, 200 with 1.5
        // gives 255.
        const auto gained = [](uint8_t value, float gain) { return uint8_t(std::min(value * gain + 0.5f, 255.0f)); };
        point.color = {gained(point.color.r, gains.x), gained(point.color.g, gains.y), gained(point.color.b, gains.z)};
    }
    return point;
}

// Sorts blocks of 16 × 16 cells by the box around their points, so that a block without wanted
// points costs no visits. Columns 0 to 39 fall into blocks from 0, 16 and 32, the last one 8 wide.
// Points arrive block by block, not in column order.
int PtDataScan::runVisitorByBlocks(ScanPtVisitor& visitor) const
{
    // A block is a few columns of a run of rows; the rows of a column lie side by side in memory.
    constexpr int64_t BlockColumns = 16, BlockRows = 16;
    const PointSet& points = *getPoints();
    const Rect rect = getRect();
    // 64 bits, as column * rows can pass the range of int: 50000 × 50000 is 2.5 billion.
    const int64_t rows = points.sizeRows();
    const auto visitBlock = [&](int64_t left, int64_t right, int64_t top, int64_t bottom, bool whole) {
        for (int64_t column = left; column < right; ++column) {
            const ScanPt* cells = points.m_cells.data() + column * rows;
            if (whole) {
                // The span goes over unfiltered, empty cells included, and visitor.cell is not
                // set; the visitor has the first cell and must skip the empty ones itself.
                if (visitor.visitWholeColumn({int(column), int(top)}, {cells + top, size_t(bottom - top)}) &
                    Visit::Stop)
                    return false;
                continue;
            }
            for (int64_t row = top; row < bottom; ++row) {
                if (!cells[row].isValid())
                    continue;
                visitor.cell = {int(column), int(row)};
                if (visitor.visit(cells[row]) & Visit::Stop)
                    return false;
            }
        }
        return true;
    };
    for (int64_t left = rect.left; left < rect.right; left += BlockColumns) {
        const int64_t right = std::min<int64_t>(left + BlockColumns, rect.right);
        for (int64_t top = rect.top; top < rect.bottom; top += BlockRows) {
            const int64_t bottom = std::min<int64_t>(top + BlockRows, rect.bottom);
            ScanPtVisitor::BlockBox box;
            for (int64_t column = left; column < right; ++column) {
                const ScanPt* cells = points.m_cells.data() + column * rows;
                for (int64_t row = top; row < bottom; ++row) {
                    if (cells[row].isValid())
                        box.add(cells[row].position);
                }
            }
            if (!box.isValid())
                continue;
            const auto kind = visitor.classifyBlock(box);
            if (kind != ScanPtVisitor::Block::NoPoint &&
                !visitBlock(left, right, top, bottom, kind == ScanPtVisitor::Block::AllPoints))
                return Visit::Stop;
        }
    }
    return Visit::Continue;
}

int PtDataScan::runVisitor(ScanPtVisitor& visitor) const
{
    const PointSet& points = *getPoints();
    // An unloaded grid still has its rectangle, so without this the loops would read cells that
    // are not there.
    if (points.m_cells.empty())
        return Visit::Continue;

    const Rect rect = getRect();
    // A step of 0 would never end the loops, so it counts as 1. Steps start at the rectangle's
    // corner, not at the grid's.
    const int64_t columnStep = std::max(visitor.columnStep, 1), rowStep = std::max(visitor.rowStep, 1);
    if (columnStep == 1 && rowStep == 1 && visitor.classifiesBlocks() && visitsEveryCell())
        return runVisitorByBlocks(visitor);
    for (int64_t column = rect.left; column < rect.right; column += columnStep) {
        const ScanPt* cells = points.m_cells.data() + column * points.sizeRows();
        for (int64_t row = rect.top; row < rect.bottom; row += rowStep) {
            if (!cells[row].isValid() || !isCellVisited({int(column), int(row)}))
                continue;
            visitor.cell = {int(column), int(row)};
            if (visitor.visit(cells[row]) & Visit::Stop)
                return Visit::Stop;
        }
    }
    return Visit::Continue;
}

} // namespace Yx
