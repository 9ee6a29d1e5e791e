#pragma once

namespace Yx {
class PointSet;
}

namespace Yx3d {

/// How large a cell of a scan's grid is, in metres at a reference distance from the scanner. All 0 for a grid of a
/// single row or column, and for one whose points have not been loaded yet.
struct CellMetrics {
    double photoRefDistance = 0, photoCellWidth = 0, photoCellHeight = 0;

    static CellMetrics of(const Yx::PointSet& points);
};

/// What a cell covers in one frame, as shares of the window and in pixels. Without metrics the pixels are the
/// subsample rate.
struct CellSight {
    double cellWindowPartX = 0, cellWindowPartY = 0;
    float cellPixelSize = 1;
};

} // namespace Yx3d
