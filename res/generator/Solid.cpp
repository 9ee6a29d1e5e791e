/*
 * Builds shapes from grids of quads: a function gives the point and normal for a column and row,
 * and one routine turns these into vertices and indices. Round shapes sweep an outline about the z
 * axis, while a box bends six grids round its edges. Shapes start out at the origin or along z and
 * are placed by turning first and moving second, since a turn is about the origin.
 */
#include "Solid.h"

#include <numbers>

namespace Yx3d {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

struct SurfacePoint {
    Vec3f position, normal;
};

/// A sheet of quads whose corners are `point(column, row)`. Seen from outside, columns run right and rows up.
Solid sheet(uint32_t columns, uint32_t rows, const auto& point)
{
    Solid solid;
    for (uint32_t row = 0; row <= rows; ++row) {
        for (uint32_t column = 0; column <= columns; ++column) {
            const auto [position, normal] = SurfacePoint(point(column, row));
            solid.vertices.push_back(position);
            solid.normals.push_back(normal.normalized());
            // With 3 columns a row has 4 vertices, so the quad at vertex 5 gets the triangles 5,
            // 6, 10 and 5, 10, 9. The last row and column only close the quads before them.
            const uint32_t here = row * (columns + 1) + column, above = here + columns + 1;
            if (row < rows && column < columns)
                solid.indices.insert(solid.indices.end(), {here, here + 1, above + 1, here, above + 1, above});
        }
    }
    return solid;
}

Vec3f turnedAboutZ(Vec2f radiusAndZ, float turns)
{
    return {radiusAndZ.x * std::cos(2 * Pi * turns), radiusAndZ.x * std::sin(2 * Pi * turns), radiusAndZ.y};
}

Vec2f onEllipse(Vec2f halfAxes, float angle)
{
    return {halfAxes.x * std::cos(angle), halfAxes.y * std::sin(angle)};
}

} // namespace

Mat4f turnZTo(const Vec3f& direction)
{
    const Vec3f z = direction.normalized();
    // The helper axis must not be parallel to z, or the cross product would have no length. Y
    // serves until z comes close to it; for z = Y the helper is Z.
    const Vec3f x = (std::abs(z.y) < 0.9f ? Vec3f(0, 1, 0) : Vec3f(0, 0, 1)).cross(z).normalized();
    return Mat4f::fromAxes(x, z.cross(x), z);
}

Solid Solid::lathe(const std::vector<Vec2f>& profile, uint32_t segments)
{
    Solid solid;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2f step = profile[i + 1] - profile[i];
        // Each step of the profile has a sheet and normals of its own, which keeps the corners
        // sharp. Two equal points in a row would give a normal without length.
        solid += sheet(segments, 1, [&](uint32_t column, uint32_t row) {
            const float turns = float(column) / float(segments);
            return SurfacePoint{turnedAboutZ(profile[i + row], turns), turnedAboutZ({step.y, -step.x}, turns)};
        });
    }
    return solid;
}

Solid Solid::cylinder(float radius, float bottom, float top)
{
    return lathe({{0, bottom}, {radius, bottom}, {radius, top}, {0, top}}, 16);
}

Solid Solid::sphere(float radius)
{
    constexpr uint32_t Columns = 20, Rows = 10;
    return sheet(Columns, Rows, [&](uint32_t column, uint32_t row) {
        const Vec3f normal = turnedAboutZ(onEllipse({1, 1}, Pi * (float(row) / Rows - 0.5f)), float(column) / Columns);
        return SurfacePoint{normal * radius, normal};
    });
}

Solid Solid::ring(float radius, Vec2f thickness)
{
    constexpr uint32_t Columns = 72, Rows = 10;
    return sheet(Columns, Rows, [&](uint32_t column, uint32_t row) {
        const float angle = 2 * Pi * float(row) / Rows, turns = float(column) / Columns;
        // The normal of an ellipse takes the half axes swapped. With the unswapped ones it would
        // be right only for a round cross-section.
        return SurfacePoint{turnedAboutZ(Vec2f(radius, 0) + onEllipse(thickness, angle), turns),
                            turnedAboutZ(onEllipse({thickness.y, thickness.x}, angle), turns)};
    });
}

Solid Solid::arrow(float length, float shaftRadius, float headLength)
{
    const float neck = length - headLength;
    return lathe({{0, 0}, {shaftRadius, 0}, {shaftRadius, neck}, {0.36f * headLength, neck}, {0, length}});
}

Solid Solid::rod(const Vec3f& from, const Vec3f& to, float radius)
{
    return cylinder(radius, 0, (to - from).length()).along(to - from).at(from);
}

Solid Solid::box(const Vec3f& size, float edgeRadius)
{
    // Each face is three by three quads. The outer ones bend half way round the edge, where the next face goes on.
    const Vec3f core = size / 2 - Vec3f(edgeRadius, edgeRadius, edgeRadius);
    Solid solid;
    for (size_t face = 0; face < 6; ++face) {
        const size_t axis = face % 3;
        const float side = face < 3 ? 1 : -1;
        solid += sheet(3, 3, [&](uint32_t column, uint32_t row) {
            SurfacePoint point;
            const auto place = [&](size_t along, uint32_t step, float sign) {
                // Steps 0 and 1 share one end of the core, 2 and 3 the other; their normals
                // differ, and the move along the normal spreads them. For a side of 0.1 and a
                // radius of 0.025 the core ends at 0.025 and the flat face lies at 0.05.
                const float end = step < 2 ? -sign : sign;
                point.position[along] = end * core[along];
                point.normal[along] = step == 0 || step == 3 ? end : 0;
            };
            place(axis, 3, side);
            // The columns run the other way on a negative face, so that its triangles still face
            // outwards.
            place((axis + 1) % 3, column, side);
            place((axis + 2) % 3, row, 1);
            point.position += point.normal.normalized() * edgeRadius;
            return point;
        });
    }
    return solid;
}

Solid Solid::transformed(const Mat4f& rigid) const
{
    Solid solid;
    solid.append(*this, rigid);
    return solid;
}

Solid Solid::along(const Vec3f& direction) const
{
    return transformed(turnZTo(direction));
}

Solid& Solid::operator+=(const Solid& other)
{
    append(other);
    return *this;
}

} // namespace Yx3d
