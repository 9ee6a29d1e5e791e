/*
 * Builds a grid of triangles over the part of a sphere between four corner angles. The corners
 * live in the attribute container; each vertex mixes them by its place in the grid, becomes a
 * direction and is pushed out to the radius. New corners take effect through one reshape, while
 * the geometry can also be filled directly ahead of the first frame.
 */
#include "view3d/shapes/_3SphereSegment.h"

#include "view3d/scene/ShapeParts.h"

namespace Yx3d {
namespace {

using Attributes = _3SphereSegmentAttrContainer;
using Angles = Attributes::Angles;

/// At least 2. The upper limit is many turns, and only keeps the angles of a damaged file from using up the memory.
uint32_t countCells(double span, int cellsPerHalfTurn)
{
    constexpr double MostCells = 1000;
    // With 50 cells per half turn, a span of 2 Pi gives 100 cells, and ten full turns reach the
    // upper limit. For a NaN span std::fmax returns the 2, which keeps the conversion to an
    // integer defined.
    return uint32_t(std::fmin(std::fmax(std::round(cellsPerHalfTurn * std::abs(span) / Attributes::Pi), 2), MostCells));
}

Angles mix(Angles from, Angles to, double share)
{
    return from * (1 - share) + to * share;
}

Vec3d<double> directionOf(Angles angles)
{
    const auto [longitude, latitude] = angles;
    // The minus sign makes longitudes run clockwise: a quarter turn at latitude 0 gives (0, -1,
    // 0).
    return {std::cos(longitude) * std::cos(latitude), -std::sin(longitude) * std::cos(latitude), std::sin(latitude)};
}

} // namespace

void _3SphereSegment::setSegmentBorders(Angles topLeft, Angles topRight, Angles bottomLeft, Angles bottomRight)
{
    auto* attributes = dynamicCast<Attributes>(getAttrContainer());
    if (!attributes)
        return;
    attributes->set(Attributes::TopLeft, topLeft);
    attributes->set(Attributes::TopRight, topRight);
    attributes->set(Attributes::BottomLeft, bottomLeft);
    attributes->set(Attributes::BottomRight, bottomRight);
    // One reshape after the fourth write, so that no mesh is asked for here with only some corners
    // moved.
    reshapeAllUsing(*attributes);
}

void _3SphereSegment::generateSphere()
{
    _3Geometry* geometry = getGeometry();
    if (!geometry || !isA<Attributes>(getAttrContainer()))
        return;
    addTexCoordBuffer(*geometry);
    tessellate(numSegments).refill(*geometry);
}

SmartPtr<_3GeoContainer> _3SphereSegment::makeDefaultData() const
{
    return makeGeoContainer(make<Attributes>(), make<_3Geometry>(), make<_3Appearance>());
}

MeshArrays _3SphereSegment::tessellate(int segments) const
{
    const auto* attributes = dynamicCast<Attributes>(getAttrContainer());
    if (!attributes)
        return {};
    const Angles topLeft = attributes->get(Attributes::TopLeft), topRight = attributes->get(Attributes::TopRight);
    const Angles bottomLeft = attributes->get(Attributes::BottomLeft);
    const Angles bottomRight = attributes->get(Attributes::BottomRight);
    const double radius = getRadius();

    // The mean width of the top and bottom edges. The default corners give -2 Pi, whose sign
    // countCells drops: 100 columns, and likewise 50 rows.
    const uint32_t columns = countCells(((bottomLeft - bottomRight) + (topLeft - topRight)).x / 2, segments);
    const uint32_t rows = countCells(((topLeft - bottomLeft) + (topRight - bottomRight)).y / 2, segments);

    MeshArrays mesh;
    for (uint32_t row = 0; row <= rows; ++row) {
        for (uint32_t column = 0; column <= columns; ++column) {
            const double u = double(column) / columns, v = double(row) / rows;
            const auto direction = directionOf(mix(mix(topLeft, topRight, u), mix(bottomLeft, bottomRight, u), v));
            // The normals point inwards because the segment is seen from its centre.
            const uint32_t here = mesh.addVertex(Vec3f(direction * radius), Vec3f(-direction), {float(u), float(v)});
            if (row < rows && column < columns) {
                // A row holds columns + 1 vertices, so with 100 columns vertex 0 lies above vertex
                // 101, which the next pass of the outer loop adds.
                const uint32_t below = here + columns + 1;
                mesh.addTriangle(here, below, here + 1);
                mesh.addTriangle(here + 1, below, below + 1);
            }
        }
    }
    return mesh;
}

} // namespace Yx3d
