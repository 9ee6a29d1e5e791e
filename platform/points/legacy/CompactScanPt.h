#pragma once

#include "geometry/Box.h"

#include <cstdint>

namespace Yx {

/// A point of a leaf, laid out to be handed to OpenGL as it is. The position counts within the leaf's box.
struct CompactScanPt {
    static constexpr int MAX_EXTENT = 32767;
    static constexpr double MAX_EXTENT_DOUBLE_RECIPROCAL = 1.0 / (2 * MAX_EXTENT);
    static constexpr uint8_t Valid = 0x01; ///< A bit of the alpha byte.

    int16_t x = 0, y = 0, z = 0;
    Rgba8 color;

    bool isDeleted() const { return !(color.a & Valid); }
    Rgba8 getColor4dub() const { return color; }

    Vec3d<double> getPosition(const BoundingBoxTemplate<double>& box) const
    {
        const Vec3d<double> step = (box.max - box.min) * MAX_EXTENT_DOUBLE_RECIPROCAL;
        return box.min + Vec3d<double>((x + MAX_EXTENT) * step.x, (y + MAX_EXTENT) * step.y, (z + MAX_EXTENT) * step.z);
    }
};

static_assert(sizeof(CompactScanPt) == 10);

} // namespace Yx
