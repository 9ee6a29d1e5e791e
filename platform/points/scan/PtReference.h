#pragma once

#include "model/Object.h"
#include "points/scan/PointSet.h"

namespace Yx {

/// Some cells of one scan, which it keeps alive as a grid but not as a part of the model. Immutable.
class SelectionEntry : public PtDataScan {
    KW_CLASS(SelectionEntry, PtDataScan)
public:
    explicit SelectionEntry(const ScanDataInterf& scan) : m_points(scan.getPoints()) {}

    PointSet* getPoints() const final { return m_points; }
    /// Whether the cell belongs to the selection, whether or not it holds a point.
    virtual bool isSelected(Vec2i cell) const { return getRect().contains(cell); }

private:
    const SmartPtr<PointSet> m_points;
};

class RectSelection : public SelectionEntry {
    KW_CLASS(RectSelection, SelectionEntry)
public:
    /// The whole scan.
    explicit RectSelection(const ScanDataInterf& scan) : RectSelection(scan, scan.getRect()) {}
    /// What lies outside the grid is cut off.
    RectSelection(const ScanDataInterf& scan, const Rect& cells);

    Rect getRect() const override { return m_rect; }

private:
    Rect m_rect;
};

/// Lets an object of the model, or a node of a view, refer to scan points. Any thread.
class PtReference : public Object {
    KW_CLASS(PtReference, Object)
public:
    /// A new reference to all of a scan.
    static SmartPtr<PtReference> toWholeScan(const ScanDataInterf& scan);

    void init(CreateType type, const AttrContainer* source) override;

    SmartPtr<SelectionEntry> getSelectionData() const;
    void setSelectionData(SmartPtr<SelectionEntry> selection);
    /// Of the selection; null without one.
    SmartPtr<PointSet> getPointSet() const;

private:
    mutable SpinLock m_selectionLock;
    SmartPtr<SelectionEntry> m_selection;
};

} // namespace Yx
