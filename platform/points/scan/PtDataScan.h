#pragma once

#include "points/scan/PtDataAccess.h"
#include "points/scan/ScanPtVisitor.h"

namespace Yx {

class PointSet;

/// A rectangle of a scan's grid: the whole scan, or a selection of it. A cell is (column, row).
/// Whoever reads points holds a PtDataAccessLock on `getAccess()`; the rest needs no lock.
class PtDataScan : public BaseNode {
    KW_CLASS(PtDataScan, BaseNode)
public:
    static constexpr size_t NoPoint = ~size_t(0);

    /// The scan's points. Never null.
    virtual PointSet* getPoints() const = 0;
    /// In the scan's columns and rows; it lies within the grid.
    virtual Rect getRect() const = 0;

    int sizeCols() const { return getRect().width(); }
    int sizeRows() const { return getRect().height(); }
    /// The number of cells, measured or not.
    size_t size() const { return size_t(sizeCols()) * size_t(sizeRows()); }

    PtDataAccess* getAccess() const;
    /// The points are in memory. While they are not, every cell is empty.
    bool isAvailable() const;

    /// The index of the point in a cell of the scan; NoPoint when it is empty or outside the rectangle.
    size_t hitTest(Vec2i cell) const;
    /// The same, counting from the rectangle's corner.
    size_t hitTestRel(Vec2i cell) const { return hitTest(cell + Vec2i(getRect().left, getRect().top)); }
    /// A point at zero for NoPoint.
    ScanPt getScanPt(size_t index) const;
    /// The same, with the colour gains taken once for many points (`colorGains`).
    ScanPt getScanPt(size_t index, const Vec3f& gains) const;
    /// Those that reading a point applies to its colour.
    Vec3f colorGains() const;

    /// Starts at the rectangle's corner, and visits the cells that `isCellVisited` takes. Returns the visitor's
    /// Visit::Stop bit, or 0.
    int runVisitor(ScanPtVisitor& visitor) const;
    /// Whether a cell of the rectangle belongs to it.
    virtual bool isCellVisited(Vec2i /*cell*/) const { return true; }
    /// Whether `isCellVisited` takes every cell of the rectangle, so that blocks of cells may be visited at once.
    virtual bool visitsEveryCell() const { return true; }

private:
    int runVisitorByBlocks(ScanPtVisitor& visitor) const;
};

} // namespace Yx
