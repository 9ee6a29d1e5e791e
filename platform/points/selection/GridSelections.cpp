/*
 * Selects cells of a scan's grid by polygon, ellipse or line, and lets such a selection be tested
 * against global points. The converters project a 3D outline to fractional cell coordinates, which
 * may run past the grid's edge where the scan closes a full turn. Each shape first sets a span of
 * whole cells through `setBounds`; `isSelected` then tests the middle of a cell in that span
 * against the exact shape, shifted by whole turns if needed. For use in formulas, an entry is
 * wrapped in a job, whose volume copies the selected points once, when it is built.
 */
#include "points/selection/GridSelections.h"

#include "points/scan/PtSetObject.h"

#include <unordered_map>

namespace Yx {
namespace {

using Cell2d = SVec2d<double>;

// Counts the edges crossed by a ray from the point towards larger x; an odd count means inside, so
// an area that the outline encloses twice counts as outside. The strict comparison on both ends
// lets a corner shared by two edges count once, and skips level edges, which would otherwise
// divide by zero.
bool isInsidePolygon(const Point2dSet& corners, Cell2d point)
{
    bool inside = false;
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const Cell2d& a = corners[i];
        const Cell2d& b = corners[j];
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double distanceToSegment(Cell2d point, Cell2d a, Cell2d b)
{
    const Cell2d along = b - a;
    const double squared = along.dot(along);
    // Clamping keeps the nearest place between the two ends; a segment of no length falls back to
    // the distance to `a` instead of dividing by zero.
    const double t = squared > 0 ? std::clamp((point - a).dot(along) / squared, 0.0, 1.0) : 0.0;
    return (point - (a + along * t)).length();
}

// The number of columns in one full turn, or 0 where nothing wraps. With 1000 columns, a turn of
// 1.0 gives 1000, while a turn of 2.0 gives 2000, more than the grid has, hence 0. One column of
// slack absorbs rounding.
double periodOf(const ScanDataInterf& scan)
{
    const ScanAngles angles = scan.getAngles();
    if (!angles.isKnown())
        return 0;
    const double period = angles.turn() * scan.sizeCols();
    // A scan that covers less than a turn has no seam to cross.
    return period <= scan.sizeCols() + 1 ? period : 0;
}

/// Selected cells of a loaded grid, by their index in the grid, with their points in the scan's frame.
class CellVolume : public SelectionVolume {
public:
    CellVolume(SmartPtr<SelectionEntry> entry, const Mat4d<double>& scanToGlobal)
        : m_entry(std::move(entry)), m_toScan(scanToGlobal.inverted()), m_angles(m_entry->getPoints()->getAngles())
    {
        const PointSet& grid = *m_entry->getPoints();
        PtDataAccessLock lock(grid.getAccess(), PtDataAccessLock::Strategy::TryThenTimeout);
        // Without the lock or the points, `m_loaded` stays false, and `contains` decides by the
        // cell alone, with no check of distance.
        if (!lock.isLocked() || !grid.isAvailable())
            return;
        m_loaded = true;
        const Rect rect = m_entry->getRect();
        for (int column = rect.left; column < rect.right; ++column)
            for (int row = rect.top; row < rect.bottom; ++row) {
                const size_t index = grid.hitTest({column, row});
                if (index == PtDataScan::NoPoint || !m_entry->isSelected({column, row}))
                    continue;
                const Vec3f point = grid.getScanPt(index).position;
                m_points.emplace(keyOf({column, row}), point);
                m_bounds.add(scanToGlobal.transformPoint(Vec3d<double>(point)));
            }
        // Widened by the distance that `contains` tolerates, so that `classify` does not rule out
        // a box holding a point that `contains` would accept.
        m_bounds.min -= Vec3d<double>(1, 1, 1) * CellSelectionJob::Tolerance;
        m_bounds.max += Vec3d<double>(1, 1, 1) * CellSelectionJob::Tolerance;
    }

    bool contains(const Vec3d<double>& global) const override
    {
        if (!m_angles.isKnown())
            return false;
        const Vec3d<double> local = m_toScan.transformPoint(global);
        const Vec2i cell = m_entry->getPoints()->directionToCell(Vec3f(local));
        if (cell == ScanDataInterf::NoCell)
            return false;
        if (!m_loaded)
            return m_entry->isSelected(cell);
        // Only the one point stored for the cell in this direction is compared, so a place in
        // front of or behind the scanned surface is rejected although its cell is selected.
        const auto found = m_points.find(keyOf(cell));
        return found != m_points.end() &&
               (Vec3d<double>(found->second) - local).length() <= CellSelectionJob::Tolerance;
    }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        if (!m_loaded)
            return VolumeOverlap::Partly;
        // Never reports a box as wholly inside, because the selection consists of single points
        // with gaps between them. The test for no points comes first, as the bounds then enclose
        // nothing.
        return !m_points.empty() && global.intersects(m_bounds) ? VolumeOverlap::Partly : VolumeOverlap::Outside;
    }

private:
    // Column in the upper half, row in the lower. The casts to 32 bits keep a negative row from
    // spreading its sign bits over the column.
    static uint64_t keyOf(Vec2i cell) { return uint64_t(uint32_t(cell.x)) << 32 | uint32_t(cell.y); }

    // Must stay declared before `m_angles`: members are initialised in this order, and `m_angles`
    // is read through `m_entry` after the constructor's argument has been moved from.
    const SmartPtr<SelectionEntry> m_entry;
    const Mat4d<double> m_toScan;
    const ScanAngles m_angles;
    bool m_loaded = false;
    std::unordered_map<uint64_t, Vec3f> m_points;
    BoundingBoxTemplate<double> m_bounds;
};

} // namespace

// PolySelection

PolySelection::PolySelection(const ScanDataInterf& scan) : RectSelection(scan, {}), m_period(periodOf(scan)) {}

void PolySelection::setPolygon(const Point2dSet& corners, bool /*close*/)
{
    m_corners = corners;
    if (corners.size() < 3) {
        setCells({});
        return;
    }
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const Cell2d& corner : corners) {
        left = std::min(left, corner.x), right = std::max(right, corner.x);
        top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
    }
    setBounds(left, right, top, bottom);
}

// Takes fractional bounds in cell coordinates and rounds them outwards, so that cells touched only
// in part stay in the span and are left to `isSelected`.
void PolySelection::setBounds(double left, double right, double top, double bottom)
{
    const Rect grid = getPoints()->getRect();
    const int columns = grid.width();
    // A few turns away nothing is left to tell apart, and the numbers stay within reach of the grid's.
    const double reach = 4.0 * std::max(columns, grid.height());
    // Also keeps the conversions to int below defined for huge or infinite bounds.
    const auto bounded = [reach](double at) { return std::clamp(at, -reach, reach); };
    Rect cells{int(std::floor(bounded(left))), int(std::floor(bounded(top))), int(std::ceil(bounded(right))),
               int(std::ceil(bounded(bottom)))};
    if (m_period > 0 && (left < grid.left || right > grid.right)) {
        // Where the columns make exactly one turn, the span starts left of the grid and ends within it; elsewhere
        // it takes every column.
        if (std::abs(m_period - columns) > 0.5 || cells.width() >= columns) {
            cells.left = grid.left, cells.right = grid.right;
        } else {
            // Brings the left edge into the grid, then steps back one turn if the right edge
            // sticks out. With 1000 columns from 0, a span of 970 to 1021 becomes -30 to 21, and
            // 1200 to 1300 becomes 200 to 300.
            const int turns = int(std::floor(double(cells.left - grid.left) / columns));
            cells.left -= turns * columns, cells.right -= turns * columns;
            if (cells.right > grid.right)
                cells.left -= columns, cells.right -= columns;
        }
    }
    setCells(cells);
}

// Tries the cell where it stands and then up to two turns to either side, since the shape keeps
// its unwrapped coordinates while cells are numbered within the grid. With a period of 1000, a
// polygon from 980 to 1020 contains column 10 only as 1010.5.
bool PolySelection::anyTurn(Vec2i cell, const std::function<bool(SVec2d<double>)>& inside) const
{
    const Cell2d middle(cell.x + 0.5, cell.y + 0.5);
    if (inside(middle))
        return true;
    if (m_period <= 0)
        return false;
    for (const double turns : {-1.0, 1.0, -2.0, 2.0})
        if (inside(middle + Cell2d(turns * m_period, 0)))
            return true;
    return false;
}

bool PolySelection::isSelected(Vec2i cell) const
{
    return liesInSpan(cell) && anyTurn(cell, [&](Cell2d middle) { return isInsidePolygon(m_corners, middle); });
}

// EllipseSelection

EllipseSelection::EllipseSelection(const ScanDataInterf& scan, double column, double row, double columnWidth,
                                   double rowHeight, double angle)
    : PolySelection(scan), m_center(column + 0.5, row + 0.5), m_radii(columnWidth / 2, rowHeight / 2),
      m_cos(std::cos(angle)), m_sin(std::sin(angle))
{
    // The larger radius serves both axes, because the ellipse may be turned by any angle and still
    // fits in that circle.
    const double reach = std::max(m_radii.x, m_radii.y);
    setBounds(m_center.x - reach, m_center.x + reach, m_center.y - reach, m_center.y + reach);
}

bool EllipseSelection::isSelected(Vec2i cell) const
{
    if (!liesInSpan(cell) || m_radii.x <= 0 || m_radii.y <= 0)
        return false;
    // Turns the offset into the ellipse's own axes and scales it by the radii. A width of 4 around
    // column 10 takes columns 8 to 12 in the middle row; the small allowance keeps those on the
    // rim despite rounding.
    return anyTurn(cell, [&](Cell2d middle) {
        const Cell2d d = middle - m_center;
        const double u = (d.x * m_cos + d.y * m_sin) / m_radii.x, v = (-d.x * m_sin + d.y * m_cos) / m_radii.y;
        return u * u + v * v <= 1 + 1e-9;
    });
}

// LineSelection

void LineSelection::setLine(const Point2dSet& corners)
{
    m_line = corners;
    if (corners.empty())
        return;
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const Cell2d& corner : corners) {
        left = std::min(left, corner.x), right = std::max(right, corner.x);
        top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
    }
    setBounds(left - HalfWidth, right + HalfWidth, top - HalfWidth, bottom + HalfWidth);
}

bool LineSelection::isSelected(Vec2i cell) const
{
    // `setLine` leaves the span as it was when given no corners, so the empty line has to be
    // refused here as well.
    if (!liesInSpan(cell) || m_line.empty())
        return false;
    return anyTurn(cell, [&](Cell2d middle) {
        if (m_line.size() == 1)
            return (middle - m_line[0]).length() <= HalfWidth;
        for (size_t i = 1; i < m_line.size(); ++i)
            if (distanceToSegment(middle, m_line[i - 1], m_line[i]) <= HalfWidth)
                return true;
        return false;
    });
}

// Converters

Point2dSet PolySelection3d2dConverter::toCells(const std::vector<Vec3f>& outline, const Mat4d<float>& toScan) const
{
    Point2dSet cells;
    const ScanAngles angles = m_scan->getAngles();
    if (!angles.isKnown())
        return cells;
    const double period = periodOf(*m_scan);
    for (const Vec3f& point : outline) {
        const Vec3f direction = toScan.transformPoint(point);
        // A corner at the scanner's own position has no direction and so no cell; it is dropped,
        // and its neighbours become joined directly.
        if (direction.squaredLength() == 0)
            continue;
        const SVec2d<double> shares = angles.toShares(direction);
        Cell2d cell(shares.x * m_scan->sizeCols(), shares.y * m_scan->sizeRows());
        // Each corner is taken on the side of the seam where the one before it lies.
        if (period > 0 && !cells.empty()) {
            // With a period of 1000, a corner at 15 after one at 990 becomes 1015, so the edge
            // spans 25 columns instead of running back across 975.
            while (cell.x - cells.back().x > period / 2)
                cell.x -= period;
            while (cells.back().x - cell.x > period / 2)
                cell.x += period;
        }
        cells.push_back(cell);
    }
    return cells;
}

SmartPtr<SelectionEntry> PolySelection3d2dConverter::convertSelection(const std::vector<Vec3f>& outline,
                                                                      const Mat4d<float>& toScan) const
{
    const Point2dSet cells = toCells(outline, toScan);
    // This also covers a scan whose angles are unknown, for which `toCells` returns nothing.
    if (cells.size() < 2)
        return nullptr;
    auto selection = make<PolySelection>(*m_scan);
    selection->setPolygon(cells, true);
    return selection;
}

SmartPtr<SelectionEntry> LineSelection3d2dConverter::convertSelection(const std::vector<Vec3f>& outline,
                                                                      const Mat4d<float>& toScan) const
{
    const Point2dSet cells = toCells(outline, toScan);
    if (cells.size() < 2)
        return nullptr;
    auto selection = make<LineSelection>(*m_scan);
    selection->setLine(cells);
    return selection;
}

// SelectionImagePaintVisitor

int SelectionImagePaintVisitor::visit(const ScanPt& /*point*/)
{
    if (!m_image || m_image->isEmpty() || m_area.width() <= 0 || m_area.height() <= 0)
        return Visit::Stop;
    const int64_t width = m_image->getWidth(), height = m_image->getHeight();
    // Scales the cell's offset in the area to a pixel: offset 499 of 1000 columns lands on pixel
    // 99 of 200. Multiplying before dividing keeps the precision, 64 bits prevent overflow, and
    // cells outside the area are painted on the image's edge.
    const int64_t x = std::clamp<int64_t>((int64_t(cell.x) - m_area.left) * width / m_area.width(), 0, width - 1);
    const int64_t y = std::clamp<int64_t>((int64_t(cell.y) - m_area.top) * height / m_area.height(), 0, height - 1);
    m_image->getImageData()[y * width + x] = m_color;
    return Visit::Continue;
}

// Wrapper formulas

std::shared_ptr<const SelectionVolume> CellSelectionJob::makeVolume(const AttrContainer* /*link*/) const
{
    const auto scan = m_entry ? m_entry->getPoints()->getContainer() : nullptr;
    if (!scan)
        return nullptr;
    return std::make_shared<CellVolume>(m_entry, scan->calcTrafoTo(nullptr));
}

SmartPtr<PtSelectionFormula> SelectionEntry::createWrapperFormula(bool /*flag*/) const
{
    // The job refers to this very entry, not to a copy, so the entry must be one that is managed
    // by `SmartPtr`. The cast is needed because the job takes a non-const entry.
    auto job = make<CellSelectionJob>(SmartPtr<SelectionEntry>(const_cast<SelectionEntry*>(this)));
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, job, 0);
    return formula;
}

// The reverse of `createWrapperFormula`: it looks in the same input slot, 0, and yields null for a
// null formula or an input of another kind.
SmartPtr<SelectionEntry> wrappedEntryOf(const PtSelectionFormula* formula)
{
    const auto job = formula ? dynamicCast<CellSelectionJob>(formula->getPermanentInput(0)) : nullptr;
    return job ? job->getEntry() : nullptr;
}

} // namespace Yx
