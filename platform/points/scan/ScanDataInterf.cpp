/*
 * Tells which cell of a scan's grid a direction meets and which way a cell looks, and finds the
 * grid rectangle around a set of directions. The grid size is fixed, while the angles and the scan
 * pointer can change and are guarded by one lock. The calculations work on a copy of the angles,
 * so the lock is not held while they run.
 */
#include "points/scan/ScanDataInterf.h"

#include "points/scan/PtSetObject.h"

namespace Yx {

SmartPtr<PtSetObject> ScanDataInterf::getPtSetObject() const
{
    std::scoped_lock lock(m_lock);
    return SmartPtr<PtSetObject>::ifAlive(m_scan);
}

void ScanDataInterf::setPtSetObject(PtSetObject* scan)
{
    std::scoped_lock lock(m_lock);
    m_scan = scan;
}

ScanAngles ScanDataInterf::getAngles() const
{
    std::scoped_lock lock(m_lock);
    return m_angles;
}

void ScanDataInterf::setAngles(const ScanAngles& angles)
{
    std::scoped_lock lock(m_lock);
    m_angles = angles;
}

Vec2i ScanDataInterf::directionToCell(const Vec3f& direction) const
{
    return cellInDirection(getAngles(), direction);
}

Vec2i ScanDataInterf::cellInDirection(const ScanAngles& angles, const Vec3f& direction) const
{
    if (!angles.isKnown())
        return NoCell;
    const SVec2d<double> shares = angles.toShares(direction);
    const int column = angles.columnAt(shares.x, m_gridSize.x);
    // The negated range also refuses a share that is NaN.
    if (column < 0 || !(shares.y >= 0 && shares.y < 1))
        return NoCell;
    return {column, int(shares.y * m_gridSize.y)};
}

Vec3f ScanDataInterf::cellToDirection(Vec2i cell) const
{
    return getAngles().toDirection({(cell.x + 0.5) / m_gridSize.x, (cell.y + 0.5) / m_gridSize.y});
}

double ScanDataInterf::getAngleIncrementH() const
{
    return m_gridSize.x > 0 ? -getAngles().horizontalSpan / m_gridSize.x : 0;
}

double ScanDataInterf::getVerticalAngleRange() const
{
    // From middle to middle there is one step less than there are rows: a span of 2 over 100 rows
    // gives -1.98.
    return m_gridSize.y > 0 ? -getAngles().verticalSpan * (m_gridSize.y - 1) / m_gridSize.y : 0;
}

Polar3d<float> ScanDataInterf::getPolar(int row, int column) const
{
    auto polar = Polar3d<float>::fromCartesian(cellToDirection({column, row}));
    polar.r = getScanPt(hitTest({column, row})).position.length();
    return polar;
}

ScanAreaCheck::ScanAreaCheck(const PtDataScan& scan)
    : m_angles(scan.getPoints()->getAngles()), m_gridSize(scan.getPoints()->sizeCols(), scan.getPoints()->sizeRows())
{}

void ScanAreaCheck::setInsideVect(const Vec3f& direction)
{
    m_area.clear();
    addPt(direction);
}

void ScanAreaCheck::addPt(const Vec3f& direction)
{
    if (!m_angles.isKnown())
        return;
    const SVec2d<double> shares = m_angles.toShares(direction);
    const double column = shares.x * m_gridSize.x;
    if (m_area.isEmpty())
        m_insideColumn = column;
    // Takes the column within half a turn of the inside one: with 1000 columns to the turn and the
    // inside at 10, column 990 becomes -10.
    const double nearInside = m_insideColumn + std::remainder(column - m_insideColumn, m_angles.turn() * m_gridSize.x);
    m_area.add({nearInside, shares.y * m_gridSize.y, 0});
}

Rect ScanAreaCheck::extractArea() const
{
    if (m_area.isEmpty())
        return {0, 0, m_gridSize.x, m_gridSize.y};
    // With the inside at 990, a direction at column 10 was kept as 1010. Moved back by a turn, the
    // area runs from -10 to 11, its right edge exclusive.
    const double turn = m_angles.turn() * m_gridSize.x, shift = m_area.max.x > turn ? turn : 0;
    // The clamp keeps the conversion to int defined for places far off the grid.
    const auto cellOf = [](double place) { return int(std::floor(std::clamp(place, -1e9, 1e9))); };
    return {cellOf(m_area.min.x - shift), cellOf(m_area.min.y), cellOf(m_area.max.x - shift) + 1,
            cellOf(m_area.max.y) + 1};
}

} // namespace Yx
