#pragma once

#include "points/scan/ScanPt.h"

#include <span>

namespace Yx {

/// The directions that a grid covers, in the angles of Polar3d. A start is the outer edge of the first column or row;
/// a span is negative where the angle falls with the index.
struct ScanAngles {
    double horizontalStart = 0, horizontalSpan = 0;
    double verticalStart = 0, verticalSpan = 0;

    /// The even spacing that best explains a grid's points, which lie column by column. A span is 0 where fewer than
    /// two columns or rows have points.
    static ScanAngles fit(Vec2i gridSize, std::span<const ScanPt> cells);

    bool isKnown() const { return horizontalSpan != 0 && verticalSpan != 0; }
    /// For known angles: where a direction lies, as shares of the two spans. Horizontally it is less than a turn past
    /// the start.
    SVec2d<double> toShares(const Vec3f& direction) const;
    Vec3f toDirection(SVec2d<double> shares) const;
    /// The column of a grid `columns` wide that a horizontal share lies in; -1 past its last column. A grid less than
    /// half a column short of a whole turn covers the whole turn: the sliver that its fitted angles leave at the seam
    /// goes to the nearer of the two columns beside it.
    int columnAt(double share, int columns) const;
    /// A whole turn as a share of the horizontal span.
    double turn() const { return 2 * std::numbers::pi / std::abs(horizontalSpan); }
};

} // namespace Yx
