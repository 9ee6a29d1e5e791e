/*
 * Computes texture coordinates one polygon at a time. The public method calls the virtual
 * projection, then runs each result through the scale and offset. The cube variant chooses its two
 * axes from the polygon's normal.
 */
#include "view3d/material/Texture2dMapping.h"

#include <cmath>

namespace Yx3d {
namespace {

/// Twice the polygon's area, along its normal.
Vec3d<double> areaVector(std::span<const Vec3f> polygon)
{
    // Adds up a fan of triangles around vertex 0. A square of side 2 gives 4 + 4 = 8, twice its
    // area.
    Vec3d<double> sum;
    for (size_t i = 1; i + 1 < polygon.size(); ++i)
        sum += Vec3d<double>(polygon[i] - polygon[0]).cross(Vec3d<double>(polygon[i + 1] - polygon[0]));
    return sum;
}

/// The axes that become u and v. A tie, and a polygon without area, give y and z.
std::pair<float Vec3f::*, float Vec3f::*> facingPlane(std::span<const Vec3f> polygon)
{
    // Compared with a squared length, so a normal shorter than about 7e-9 counts as no area.
    constexpr double LeastSquaredLength = 0.5e-16;
    const Vec3d<double> normal = areaVector(polygon);
    if (normal.dot(normal) >= LeastSquaredLength) {
        const double x = std::abs(normal.x), y = std::abs(normal.y), z = std::abs(normal.z);
        // The axis with the largest normal component is dropped. Signs are ignored, so opposite
        // faces map alike.
        if (z > x && z > y)
            return {&Vec3f::x, &Vec3f::y};
        if (y > x && y > z)
            return {&Vec3f::x, &Vec3f::z};
    }
    return {&Vec3f::y, &Vec3f::z};
}

} // namespace

void Texture2dMapping::computeTextureCoordinates(std::span<const Vec3f> polygon)
{
    if (polygon.size() < 3)
        return;
    coordinates = project(polygon);
    for (Vec2f& coordinate : coordinates)
        coordinate = params.apply(coordinate);
}

std::vector<Vec2f> Texture2dMapping::project(std::span<const Vec3f> polygon) const
{
    std::vector<Vec2f> raw;
    for (const Vec3f& vertex : polygon)
        raw.push_back({vertex.x, vertex.y});
    return raw;
}

std::vector<Vec2f> Texture2dCubeMapping::project(std::span<const Vec3f> polygon) const
{
    const auto [u, v] = facingPlane(polygon);
    std::vector<Vec2f> raw;
    // Takes -1 to 0 and 1 to 1; a vertex outside the cube lands outside that range.
    for (const Vec3f& vertex : polygon)
        raw.push_back({(vertex.*u + 1) / 2, (vertex.*v + 1) / 2});
    return raw;
}

} // namespace Yx3d
