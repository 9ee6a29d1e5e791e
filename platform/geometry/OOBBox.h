#pragma once

#include "base/Vec.h"

#include <array>
#include <span>

namespace Yx {

/// A box with axes of its own.
struct OOBBox {
    Vec3f center;
    std::array<Vec3f, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; ///< Orthonormal and right-handed.
    Vec3f extents;                                                ///< The whole edge length along each axis.

    /// Fits the box tightly around the points, longest edge first. Without points it is cleared.
    void findOBB(std::span<const Vec3f> points);

    float getSmallestExtent() const { return std::min({extents.x, extents.y, extents.z}); }
};

} // namespace Yx
