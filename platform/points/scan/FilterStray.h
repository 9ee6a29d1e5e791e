#pragma once

#include "points/scan/PtReference.h"

#include <utility>
#include <vector>

namespace Yx {

/// Some cells of a rectangle of a scan, one bit each. Immutable.
class MaskSelection : public SelectionEntry {
    KW_CLASS(MaskSelection, SelectionEntry)
public:
    /// `kept` holds a flag for each cell of `span`, row by row. The span may cross the seam as `getSpan` says; one
    /// that lies wholly left of the grid stands for the grid's last columns.
    MaskSelection(const ScanDataInterf& scan, const Rect& span, std::vector<bool> kept);

    Rect getRect() const override { return m_rect; }
    Rect getSpan() const override { return m_span; }
    bool isSelected(Vec2i cell) const override;
    bool storesItsCells() const override { return true; }
    /// The same cells within a part of the span, which is cut to what this one covers.
    SmartPtr<MaskSelection> restrictedTo(const Rect& part) const;

private:
    Rect m_rect, m_span;
    std::vector<bool> m_kept;
};

/// Takes out points that stand apart from their neighbours in range: a point keeps its place when at least a share
/// of the cells around it hold points within a distance of its own range from the scanner. Any thread; the caller
/// holds the points for reading.
class FilterStray {
public:
    /// Each of the `passes` (at least one) filters what the one before kept, so that a point that lost its
    /// neighbours to a pass goes in the next. `flags` are unused.
    FilterStray(int passes, double rangeTolerance, double minShare, int flags);
    /// The cells around a point: columns × rows, odd.
    void setSize(int columns, int rows);

    /// The selected cells whose points stay, within the smallest part of the selection's span that holds them all
    /// (empty when none does).
    SmartPtr<MaskSelection> run(const SelectionEntry& selection) const;

private:
    /// One pass, and the number of cells that it keeps.
    std::pair<SmartPtr<MaskSelection>, size_t> filterOnce(const SelectionEntry& selection) const;

    int m_passes;
    double m_rangeTolerance, m_minShare;
    int m_halfColumns = 1, m_halfRows = 1;
};

} // namespace Yx
