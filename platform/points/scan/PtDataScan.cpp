#include "points/scan/PtDataScan.h"

#include "points/scan/PointSet.h"

namespace Yx {

PtDataAccess* PtDataScan::getAccess() const
{
    return &getPoints()->m_access;
}

bool PtDataScan::isAvailable() const
{
    return getPoints()->m_available;
}

size_t PtDataScan::hitTest(Vec2i cell) const
{
    if (!getRect().contains(cell))
        return NoPoint;
    const size_t index = size_t(cell.x) * size_t(getPoints()->sizeRows()) + size_t(cell.y);
    return getScanPt(index).isValid() ? index : NoPoint;
}

ScanPt PtDataScan::getScanPt(size_t index) const
{
    const PointSet& points = *getPoints();
    const auto& cells = points.m_cells;
    ScanPt point = index < cells.size() ? cells[index] : ScanPt();
    if (points.m_hasGains && point.hasColor) {
        const Vec3f gains = points.getColorGains();
        const auto gained = [](uint8_t value, float gain) { return uint8_t(std::min(value * gain + 0.5f, 255.0f)); };
        point.color = {gained(point.color.r, gains.x), gained(point.color.g, gains.y), gained(point.color.b, gains.z)};
    }
    return point;
}

int PtDataScan::runVisitor(ScanPtVisitor& visitor) const
{
    const PointSet& points = *getPoints();
    if (points.m_cells.empty())
        return Visit::Continue;

    const Rect rect = getRect();
    const int64_t columnStep = std::max(visitor.columnStep, 1), rowStep = std::max(visitor.rowStep, 1);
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
