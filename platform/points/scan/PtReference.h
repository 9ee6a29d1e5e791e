#pragma once

#include "model/AppInterface.h"
#include "model/Object.h"
#include "points/scan/PointSet.h"

#include <atomic>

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
    /// Whether a stored formula of it keeps which cells it holds, and not its span alone.
    virtual bool storesItsCells() const { return false; }
    /// The columns and rows that the selection takes, as its rectangle does, unless it crosses the seam of a scan
    /// whose columns go once all the way round: then it starts left of the grid, column -1 standing for the grid's
    /// last, and ends within it, while its rectangle takes every column.
    virtual Rect getSpan() const { return getRect(); }
    /// The grid's cell that a cell of the span stands for.
    Vec2i cellOfSpan(Vec2i cell) const;
    /// The cell of the span that a cell of the grid stands for: itself, or across the seam one turn to the left.
    Vec2i spanCellOf(Vec2i cell) const;
    bool isCellVisited(Vec2i cell) const final { return isSelected(cell); }
    bool visitsEveryCell() const final { return false; }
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
    /// What lies outside the grid is cut off, but for the columns of a span across the seam (see `getSpan`): cells
    /// that start left of the grid and end within it, fewer than the grid has.
    RectSelection(const ScanDataInterf& scan, const Rect& cells);

    Rect getRect() const override { return m_rect; }
    Rect getSpan() const override { return m_span; }
    bool isSelected(Vec2i cell) const override { return liesInSpan(cell); }

protected:
    /// For the shapes that are made before they know their cells.
    void setCells(const Rect& cells);
    bool liesInSpan(Vec2i cell) const;

private:
    Rect m_rect, m_span;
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

    /// The selection's cells. A formula of cells gives them, also after loading once its scan is in the model;
    /// other formulas give none.
    SmartPtr<SelectionEntry> getSelectionData() const;
    /// Also makes the formula of its cells, which a model file keeps.
    void setSelectionData(SmartPtr<SelectionEntry> selection);
    /// The points referred to; null without any.
    SmartPtr<PtSelectionFormula> getSelectionFormula() const;
    void setSelectionFormula(SmartPtr<PtSelectionFormula> formula);
    /// Of the selection; null without one.
    SmartPtr<PointSet> getPointSet() const;
    /// A stored selection of the cells of scan `from` selects the same cells of scan `to`: the objects of a station
    /// read again from the file beside its scan refer to the station as it is now, whose identity is new.
    void moveStoredCells(const Uuid& from, const Uuid& to);
    /// The scan whose cells the stored selection names; nil where it stores none.
    Uuid storedCellsScan() const;

private:
    /// The custom attribute that keeps a formula of cells in a model file.
    static constexpr const char* FormulaName = "SelectionFormula";

    void storeFormula(const PtSelectionFormula* formula);
    /// Null when the text's scan is not in the model yet, and when the text does not fit that scan's grid: then the
    /// model is told, once.
    SmartPtr<PtSelectionFormula> readStoredFormula(const String& text) const;
    /// Tells the model, or the current one while the file is read.
    void reportRefusal(const String& refusal) const;

    mutable SpinLock m_selectionLock;
    mutable SmartPtr<BaseNode> m_formula;         ///< A PtSelectionFormula; read from the file on first use.
    mutable SmartPtr<SelectionEntry> m_selection; ///< Made from the formula on first use.
    mutable std::atomic<bool> m_storedFormulaRefused = false;
};

} // namespace Yx
