#pragma once

#include "base/Locks.h"
#include "geometry/Polar3d.h"
#include "points/scan/PtDataScan.h"
#include "points/scan/ScanAngles.h"

namespace Yx {

class PtSetObject;

/// A whole scan as the scanner saw it: the size of its grid, and which way each cell looks. Directions are in the
/// scan's frame, whose pole is +z. Any thread, without the point lock.
class ScanDataInterf : public PtDataScan {
    KW_CLASS(ScanDataInterf, PtDataScan)
public:
    static constexpr Vec2i NoCell{-1, -1};

    explicit ScanDataInterf(Vec2i gridSize) : m_gridSize(gridSize) {}

    Rect getRect() const final { return {0, 0, m_gridSize.x, m_gridSize.y}; }
    /// Null once the scan is gone.
    SmartPtr<PtSetObject> getPtSetObject() const;

    /// All zero until the points have been loaded once.
    ScanAngles getAngles() const;
    /// NoCell for a direction that the scan does not cover.
    virtual Vec2i directionToCell(const Vec3f& direction) const;
    /// The same with angles that the caller has taken once for many directions, as `getAngles` gives them.
    Vec2i cellInDirection(const ScanAngles& angles, const Vec3f& direction) const;
    /// Through the middle of the cell; of length 1.
    virtual Vec3f cellToDirection(Vec2i cell) const;

    // In the angles of a panorama (VelmoPolar3d), which are all zero until the points have been loaded once.

    /// The horizontal angle from one column to the next; positive, since the columns run clockwise seen from +z.
    double getAngleIncrementH() const;
    /// The elevation from the middle of the first row to that of the last; negative, since the rows run downwards.
    double getVerticalAngleRange() const;
    /// The direction through the middle of the cell, with the range of its point or 0 without one; as an azimuth and
    /// an angle from +z. The caller holds the point lock.
    Polar3d<float> getPolar(int row, int column) const;

protected:
    void setAngles(const ScanAngles& angles);

private:
    friend class PtSetObject;
    void setPtSetObject(PtSetObject* scan);

    const Vec2i m_gridSize;
    mutable SpinLock m_lock;
    ScanAngles m_angles;
    PtSetObject* m_scan = nullptr;
};

/// Finds the rectangle of a scan's grid that holds some directions.
class ScanAreaCheck {
public:
    explicit ScanAreaCheck(const PtDataScan& scan);

    /// Starts over with a direction within the area, which tells on which side of the scanner the area lies.
    void setInsideVect(const Vec3f& direction);
    void addPt(const Vec3f& direction);

    /// Not cut to the grid. An area across the seam of the columns has a negative left edge.
    Rect extractArea() const;

private:
    ScanAngles m_angles;
    Vec2i m_gridSize;
    BoundingBoxTemplate<double> m_area; ///< In columns and rows.
    double m_insideColumn = 0;
};

} // namespace Yx
