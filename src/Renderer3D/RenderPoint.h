#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <vector>

namespace Yx3d {

/// One sample of a visibility pass, and the vertex record of the point shaders.
///
/// In a grid: the pixel's column, its row from the top and the depth in world units; alpha 0 marks an empty cell.
/// In a list: OpenGL eye coordinates in world units.
struct pc2_RenderPoint {
    float x, y, z;
    Rgba8 color;
};
static_assert(sizeof(pc2_RenderPoint) == 16);

using RenderPointLists = std::vector<std::vector<pc2_RenderPoint>>;

} // namespace Yx3d
