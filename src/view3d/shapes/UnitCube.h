#pragma once

#include "geometry/Box.h"
#include "view3d/scene/_3Geometry.h"

/// The cube from -0.5 to 0.5, which all boxes are made from.
namespace Yx3d::UnitCube {

struct Face {
    std::array<int, 4> corners; ///< Counter-clockwise, seen from outside.
    Vec3f normal;
    std::array<Vec2f, 4> texCoords{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
};

using Corners = std::array<Vec3f, 8>;

inline constexpr std::array<Face, 6> Faces{{{{0, 1, 2, 3}, {-1, 0, 0}},
                                            {{4, 5, 1, 0}, {0, 1, 0}, {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
                                            {{5, 4, 7, 6}, {1, 0, 0}},
                                            {{3, 2, 6, 7}, {0, -1, 0}, {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}},
                                            {{4, 0, 3, 7}, {0, 0, 1}},
                                            {{1, 5, 6, 2}, {0, 0, -1}}}};

Corners corners(const Mat4f& placement);

inline Yx::Box box(const Vec3f& size = {1, 1, 1})
{
    return {size / -2, size / 2};
}

/// Gives the geometry the six quads of the placed cube, which must not be flat. Other threads may be drawing it.
void fill(_3Geometry& geometry, const Mat4f& placement);

/// Each face shows the whole texture. Null for either argument is allowed.
void setTextureCoordinates(_3Geometry* geometry, const TextureMappingParams* params);
/// True for a geometry that has a texture but no coordinates for it.
bool lacksTextureCoordinates(const _3Geometry* geometry);

} // namespace Yx3d::UnitCube
