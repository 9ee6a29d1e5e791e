#include "points/scan/FilterStray.h"

#include "points/scan/PointSet.h"

namespace Yx {

MaskSelection::MaskSelection(const ScanDataInterf& scan, const Rect& rect, std::vector<bool> kept)
    : SelectionEntry(scan), m_rect(rect), m_kept(std::move(kept))
{
    m_kept.resize(size_t(std::max(rect.width(), 0)) * size_t(std::max(rect.height(), 0)), false);
}

bool MaskSelection::isSelected(Vec2i cell) const
{
    if (!m_rect.contains(cell))
        return false;
    return m_kept[size_t(cell.y - m_rect.top) * size_t(m_rect.width()) + size_t(cell.x - m_rect.left)];
}

SmartPtr<MaskSelection> MaskSelection::restrictedTo(const Rect& part) const
{
    const Rect cut{std::max(part.left, m_rect.left), std::max(part.top, m_rect.top), std::min(part.right, m_rect.right),
                   std::min(part.bottom, m_rect.bottom)};
    const Rect rect = cut.width() > 0 && cut.height() > 0 ? cut : Rect();
    std::vector<bool> kept;
    kept.reserve(size_t(rect.width()) * size_t(rect.height()));
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x)
            kept.push_back(isSelected({x, y}));
    }
    return make<MaskSelection>(*getPoints(), rect, std::move(kept));
}

FilterStray::FilterStray(int passes, double rangeTolerance, double minShare, int /*flags*/)
    : m_passes(std::max(passes, 1)), m_rangeTolerance(rangeTolerance), m_minShare(minShare)
{}

void FilterStray::setSize(int columns, int rows)
{
    m_halfColumns = std::max(columns / 2, 0);
    m_halfRows = std::max(rows / 2, 0);
}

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
    const Rect rect = selection.getRect();
    const auto rangeAt = [&](Vec2i cell) {
        const size_t index = selection.isSelected(cell) ? points.hitTest(cell) : PtDataScan::NoPoint;
        return index == PtDataScan::NoPoint ? -1.0 : double(points.getScanPt(index).position.length());
    };
    const int neighbours = (2 * m_halfColumns + 1) * (2 * m_halfRows + 1) - 1;

    std::vector<bool> kept(size_t(std::max(rect.width(), 0)) * size_t(std::max(rect.height(), 0)), false);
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
            if (near < m_minShare * neighbours)
                continue;
            kept[size_t(y - rect.top) * size_t(rect.width()) + size_t(x - rect.left)] = true;
            ++count;
            used = {std::min(used.left, x), std::min(used.top, y), std::max(used.right, x + 1),
                    std::max(used.bottom, y + 1)};
        }
    }
    const auto whole = make<MaskSelection>(*selection.getPoints(), rect, std::move(kept));
    return {whole->restrictedTo(used), count};
}

} // namespace Yx
