/*
 * Removes stray points from a selection: a point stays when enough cells around it hold points at
 * a similar range. Each pass reads one selection and makes a new MaskSelection, which the next
 * pass reads in turn. A MaskSelection keeps one flag per cell of its span, row by row. The span's
 * columns may run below 0 where it crosses the seam of the scan, so cells are converted between
 * the grid's columns and the span's before a flag is looked up.
 */
#include "points/scan/FilterStray.h"

#include "points/scan/PointSet.h"

namespace Yx {

MaskSelection::MaskSelection(const ScanDataInterf& scan, const Rect& span, std::vector<bool> kept)
    : SelectionEntry(scan), m_rect(span), m_span(span), m_kept(std::move(kept))
{
    // Gives every cell of the span a flag; those that `kept` did not cover are unselected.
    m_kept.resize(size_t(std::max(span.width(), 0)) * size_t(std::max(span.height(), 0)), false);
    const int columns = scan.sizeCols();
    // A span wholly before column 0 moves up by a turn: with 1000 columns, -30 to -10 becomes 970
    // to 990. One across the seam, such as -30 to 20, keeps its span, while its rectangle in the
    // grid widens to all columns.
    if (span.left < 0 && span.right <= 0 && span.width() > 0) {
        m_rect.left += columns, m_rect.right += columns;
        m_span = m_rect;
    } else if (span.left < 0 && span.right > 0) {
        m_rect.left = 0, m_rect.right = columns;
    }
}

bool MaskSelection::isSelected(Vec2i cell) const
{
    if (!m_rect.contains(cell))
        return false;
    // The rectangle alone does not decide, as for a span across the seam it holds all columns.
    const Vec2i at = spanCellOf(cell);
    if (!m_span.contains(at))
        return false;
    return m_kept[size_t(at.y - m_span.top) * size_t(m_span.width()) + size_t(at.x - m_span.left)];
}

// `part` is in the columns of the span, not of the grid. Without an overlap the result is an empty
// selection.
SmartPtr<MaskSelection> MaskSelection::restrictedTo(const Rect& part) const
{
    const Rect cut{std::max(part.left, m_span.left), std::max(part.top, m_span.top), std::min(part.right, m_span.right),
                   std::min(part.bottom, m_span.bottom)};
    const Rect span = cut.width() > 0 && cut.height() > 0 ? cut : Rect();
    std::vector<bool> kept;
    kept.reserve(size_t(span.width()) * size_t(span.height()));
    for (int y = span.top; y < span.bottom; ++y) {
        for (int x = span.left; x < span.right; ++x)
            kept.push_back(isSelected(cellOfSpan({x, y})));
    }
    return make<MaskSelection>(*getPoints(), span, std::move(kept));
}

FilterStray::FilterStray(int passes, double rangeTolerance, double minShare, int /*flags*/)
    : m_passes(std::max(passes, 1)), m_rangeTolerance(rangeTolerance), m_minShare(minShare)
{}

// Halves are rounded down and reach to both sides of the cell, so 4 and 5 columns both make a
// window 5 wide. Sizes below 2 leave just the cell itself.
void FilterStray::setSize(int columns, int rows)
{
    m_halfColumns = std::max(columns / 2, 0);
    m_halfRows = std::max(rows / 2, 0);
}

// Losing a point can leave its neighbours with too few of their own, hence the repeated passes. A
// pass only removes, so an equal count means equal points.
SmartPtr<MaskSelection> FilterStray::run(const SelectionEntry& selection) const
{
    auto [kept, count] = filterOnce(selection);
    for (int pass = 1; pass < m_passes; ++pass) {
        auto [next, nextCount] = filterOnce(*kept);
        // What one pass leaves whole, every later one does too.
        if (nextCount == count)
            break;
        kept = std::move(next);
        count = nextCount;
    }
    return kept;
}

std::pair<SmartPtr<MaskSelection>, size_t> FilterStray::filterOnce(const SelectionEntry& selection) const
{
    const PointSet& points = *selection.getPoints();
    // Across the seam the neighbours of a cell at either side lie on the other.
    const Rect rect = selection.getSpan();
    // Gives -1 for a cell outside the span, not selected or without a point, which no real range
    // can be.
    const auto rangeAt = [&](Vec2i at) {
        if (!rect.contains(at))
            return -1.0;
        const Vec2i cell = selection.cellOfSpan(at);
        const size_t index = selection.isSelected(cell) ? points.hitTest(cell) : PtDataScan::NoPoint;
        return index == PtDataScan::NoPoint ? -1.0 : double(points.getScanPt(index).position.length());
    };
    // The full window without its centre, 8 for 3 by 3. It is the measure at the rim of the
    // selection too, where fewer cells can count.
    const int neighbours = (2 * m_halfColumns + 1) * (2 * m_halfRows + 1) - 1;

    std::vector<bool> kept(size_t(std::max(rect.width(), 0)) * size_t(std::max(rect.height(), 0)), false);
    // Starts inside out, so that the first point kept sets all four sides; if none is kept,
    // restrictedTo() finds it empty.
    Rect used{rect.right, rect.bottom, rect.left, rect.top};
    size_t count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const double range = rangeAt({x, y});
            if (range < 0)
                continue;
            int near = 0;
            for (int dy = -m_halfRows; dy <= m_halfRows; ++dy) {
                for (int dx = -m_halfColumns; dx <= m_halfColumns; ++dx) {
                    const double other = (dx || dy) ? rangeAt({x + dx, y + dy}) : -1.0;
                    near += other >= 0 && std::abs(other - range) <= m_rangeTolerance;
                }
            }
            // With a share of 0.5 and 8 neighbours, 4 similar ones are enough and 3 are not.
            if (near < m_minShare * neighbours)
                continue;
            // Goes into a new mask, so that the outcome of a pass does not depend on the order of
            // the cells.
            kept[size_t(y - rect.top) * size_t(rect.width()) + size_t(x - rect.left)] = true;
            ++count;
            used = {std::min(used.left, x), std::min(used.top, y), std::max(used.right, x + 1),
                    std::max(used.bottom, y + 1)};
        }
    }
    const auto whole = make<MaskSelection>(*selection.getPoints(), rect, std::move(kept));
    // Cut down to the points kept, which leaves the next pass fewer cells to visit.
    return {whole->restrictedTo(used), count};
}

} // namespace Yx
