#pragma once

#include "model/AppInterface.h"
#include "model/Object.h"
#include "points/scan/PointSet.h"
#include "points/scan/StoredPtSelection.h"

namespace Yx {

class PtSelectionFormula;

/// Some cells of one scan, which it keeps alive as a grid but not as a part of the model. Immutable.
class SelectionEntry : public PtDataScan {
    KW_CLASS(SelectionEntry, PtDataScan)
public:
    explicit SelectionEntry(const ScanDataInterf& scan) : m_points(scan.getPoints()) {}

    PointSet* getPoints() const final { return m_points; }
    /// Whether the cell belongs to the selection, whether or not it holds a point.
    virtual bool isSelected(Vec2i cell) const { return getRect().contains(cell); }
    bool isCellVisited(Vec2i cell) const final { return isSelected(cell); }
    /// A formula that selects exactly these cells' points, in views that show the scan through an octree. The flag
    /// is passed on by callers that have one; it changes nothing.
    SmartPtr<PtSelectionFormula> createWrapperFormula(bool flag) const;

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

/// Two selections of the same scan, combined as a SelectionMode asks.
class CombinedSelection : public SelectionEntry {
    KW_CLASS(CombinedSelection, SelectionEntry)
public:
    /// New and Replace take the second alone.
    CombinedSelection(SmartPtr<SelectionEntry> first, SmartPtr<SelectionEntry> second, SelectionMode mode);

    Rect getRect() const override { return m_rect; }
    bool isSelected(Vec2i cell) const override;

private:
    const SmartPtr<SelectionEntry> m_first, m_second;
    const SelectionMode m_mode;
    Rect m_rect;
};

/// Lets an object of the model, or a node of a view, refer to scan points. Any thread.
class PtReference : public Object {
    KW_CLASS(PtReference, Object)
public:
    /// A new reference to all of a scan.
    static SmartPtr<PtReference> toWholeScan(const ScanDataInterf& scan);

    void init(CreateType type, const AttrContainer* source) override;

    /// After loading, it is made again from the stored formula once its scan is in the model.
    SmartPtr<SelectionEntry> getSelectionData() const;
    /// Also keeps the selection's formula, which a model file stores.
    void setSelectionData(SmartPtr<SelectionEntry> selection);
    /// The selection as it is stored; nothing without one.
    std::optional<StoredPtSelection> getSelectionFormula() const;
    void setSelectionFormula(const std::optional<StoredPtSelection>& formula);
    /// Of the selection; null without one.
    SmartPtr<PointSet> getPointSet() const;

private:
    /// The custom attribute that keeps the formula in a model file.
    static constexpr const char* FormulaName = "SelectionFormula";

    void storeFormula(const std::optional<StoredPtSelection>& formula);

    mutable SpinLock m_selectionLock;
    mutable SmartPtr<SelectionEntry> m_selection; ///< Made from the formula on first use after loading.
};

} // namespace Yx
