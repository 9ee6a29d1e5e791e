/*
 * Builds spheres, pipes, cones, boxes and convex outlines as vertices and faces that index them.
 * Round shapes are made of circles and fans: addCircle appends a block of consecutive vertices and
 * returns its first index, and the faces are worked out from that index by adding offsets, so the
 * order in which vertices are appended matters. normalOf and soundFaces read a finished shape
 * back, and isSoundFace measures a face against its own longest edge.
 */
#include "geometry/Tessellation.h"

#include "base/Mat4d.h"

#include <algorithm>
#include <numbers>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Two unit vectors that make a right-handed frame with the unit vector `axis`.
std::pair<Point, Point> crossAxesOf(const Point& axis)
{
    // The helper must not run nearly parallel to the axis, or the cross product would shrink
    // towards zero and lose its direction. With x below 0.9 the product is at least about 0.43
    // long; otherwise y is at most about 0.44 and the y axis serves.
    const Point helper = std::abs(axis.x) < 0.9 ? Point(1, 0, 0) : Point(0, 1, 0);
    const Point u = helper.cross(axis).normalized();
    return {u, axis.cross(u)};
}

/// The points of a circle about `centre` in the plane across `axis`, added to the shape; returns the first index.
uint32_t addCircle(FacetedShape& shape, const Point& centre, const Point& axis, double radius)
{
    // As u, v and the axis are right-handed, growing angles run counter-clockwise seen from the
    // tip of the axis. The winding of the fans and side quads rests on this.
    const auto [u, v] = crossAxesOf(axis);
    const auto first = uint32_t(shape.vertices.size());
    for (int i = 0; i < FacetedShape::Segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / FacetedShape::Segments;
        shape.vertices.push_back(centre + (u * std::cos(angle) + v * std::sin(angle)) * radius);
    }
    return first;
}

/// Below these shares of a face's longest edge, two corners count as one, and a face's width (twice its area over its
/// longest edge) as none. A double holds some sixteen digits; coordinates that went through floats hold seven.
constexpr double SameCornerShare = 1e-9, NoWidthShare = 1e-10;

uint32_t addVertex(FacetedShape& shape, const Point& point)
{
    shape.vertices.push_back(point);
    return uint32_t(shape.vertices.size() - 1);
}

/// Triangles from `apex` to the circle; seen from the apex, counter-clockwise when `outward` holds.
void addFan(FacetedShape& shape, uint32_t apex, uint32_t circle, bool outward)
{
    constexpr auto n = uint32_t(FacetedShape::Segments);
    for (uint32_t i = 0; i < n; ++i) {
        // The modulo closes the circle: with 24 segments, the last triangle joins points 23 and 0.
        const uint32_t a = circle + i, b = circle + (i + 1) % n;
        shape.faces.push_back(outward ? std::vector{apex, a, b} : std::vector{apex, b, a});
    }
}

} // namespace

FacetedShape FacetedShape::sphere(const Point& centre, double radius)
{
    FacetedShape shape;
    const uint32_t south = addVertex(shape, centre - Point(0, 0, radius));
    std::vector<uint32_t> rings;
    // The poles are left out, as a circle there would collapse to a point: 12 rings give 11
    // circles, at latitudes from -75 to 75 degrees in steps of 15.
    for (int ring = 1; ring < Rings; ++ring) {
        const double latitude = std::numbers::pi * ring / Rings - std::numbers::pi / 2;
        const Point middle = centre + Point(0, 0, radius * std::sin(latitude));
        rings.push_back(addCircle(shape, middle, {0, 0, 1}, radius * std::cos(latitude)));
    }
    const uint32_t north = addVertex(shape, centre + Point(0, 0, radius));

    constexpr auto n = uint32_t(Segments);
    addFan(shape, south, rings.front(), false);
    for (size_t ring = 0; ring + 1 < rings.size(); ++ring) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t a = rings[ring] + i, b = rings[ring] + (i + 1) % n;
            // Adding n reaches the same point one circle further north. This holds because the
            // circles were appended back to back; a vertex added between them would shift the
            // quads.
            shape.faces.push_back({a, b, b + n, a + n});
        }
    }
    addFan(shape, north, rings.back(), true);
    return shape;
}

FacetedShape FacetedShape::pipe(const Point& position, const Point& axis, double radius, double length)
{
    FacetedShape shape;
    const Point direction = axis.normalized();
    const Point bottom = position - direction * (length / 2), top = position + direction * (length / 2);
    const uint32_t low = addCircle(shape, bottom, direction, radius);
    const uint32_t high = addCircle(shape, top, direction, radius);
    constexpr auto n = uint32_t(Segments);
    for (uint32_t i = 0; i < n; ++i)
        shape.faces.push_back({low + i, low + (i + 1) % n, high + (i + 1) % n, high + i});
    // The circle runs counter-clockwise seen from the top, so the bottom cap is wound the other
    // way to face outwards.
    addFan(shape, addVertex(shape, bottom), low, false);
    addFan(shape, addVertex(shape, top), high, true);
    return shape;
}

FacetedShape FacetedShape::cone(const Point& position, const Point& axis, double radius, double length)
{
    FacetedShape shape;
    const Point direction = axis.normalized();
    const Point base = position - direction * (length / 2);
    const uint32_t circle = addCircle(shape, base, direction, radius);
    addFan(shape, addVertex(shape, position + direction * (length / 2)), circle, true);
    addFan(shape, addVertex(shape, base), circle, false);
    return shape;
}

FacetedShape FacetedShape::box(const Point& position, const Vec4d<double>& rotation, const Point& size)
{
    Mat4d<double> turn;
    turn.setAxisAngle(rotation);
    FacetedShape shape;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number choose the +x, +y and +z sides: corner 5 lies at
        // +x, -y, +z. The face table below relies on this numbering.
        const Point local((corner & 1 ? 0.5 : -0.5) * size.x, (corner & 2 ? 0.5 : -0.5) * size.y,
                          (corner & 4 ? 0.5 : -0.5) * size.z);
        shape.vertices.push_back(position + turn.transformDirection(local));
    }
    shape.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return shape;
}

FacetedShape FacetedShape::convexFace(std::span<const Point> outline)
{
    if (outline.size() > 1 && outline.front() == outline.back())
        outline = outline.first(outline.size() - 1);
    FacetedShape shape;
    shape.vertices.assign(outline.begin(), outline.end());
    const auto corners = uint32_t(outline.size());
    if (corners == 3 || corners == 4) {
        shape.faces.push_back(corners == 3 ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{0, 1, 2, 3});
        return shape;
    }
    // Six corners give (0, 1, 2), (0, 2, 3), (0, 3, 4) and (0, 4, 5); fewer than three leave the
    // vertices without a face.
    for (uint32_t corner = 2; corner < corners; ++corner)
        shape.faces.push_back({0, corner - 1, corner});
    return shape;
}

Point FacetedShape::normalOf(const std::vector<uint32_t>& face) const
{
    Point normal;
    for (size_t i = 0; i < face.size(); ++i) {
        const Point& a = vertices[face[i]];
        const Point& b = vertices[face[(i + 1) % face.size()]];
        // Summing over the edges gives a quad that is not quite flat an averaged normal. A unit
        // square in z = 0, counter-clockwise from +z, sums to (0, 0, 2), twice its area.
        normal += Point((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return normal.normalized();
}

std::vector<std::vector<uint32_t>> FacetedShape::soundFaces() const
{
    std::vector<std::vector<uint32_t>> sound;
    std::vector<Point> corners;
    for (const auto& face : faces) {
        corners.clear();
        for (const uint32_t index : face)
            corners.push_back(vertices[index]);
        if (isSoundFace(corners))
            sound.push_back(face);
    }
    return sound;
}

bool isSoundFace(std::span<const Point> corners)
{
    if (corners.size() < 3 || !std::ranges::all_of(corners, &Point::isFinite))
        return false;
    // About the first corner, so that a face far from the origin loses no digits.
    const Point& first = corners.front();
    double longestEdge = 0;
    Point twiceTheArea;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point a = corners[i] - first, b = corners[(i + 1) % corners.size()] - first;
        longestEdge = std::max(longestEdge, (b - a).length());
        twiceTheArea += a.cross(b);
    }
    const double sameCorner = SameCornerShare * longestEdge;
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            // Pairs that are not neighbours count too. When all corners coincide, both sides are 0
            // and the strict comparison still rejects the face.
            if (!((corners[j] - corners[i]).length() > sameCorner))
                return false;
        }
    }
    // Compares the width with the longest edge without dividing: for an edge of 10, twice the area
    // must exceed 1e-8, which is a width of 1e-9.
    return twiceTheArea.length() > NoWidthShare * longestEdge * longestEdge;
}

} // namespace Yx
