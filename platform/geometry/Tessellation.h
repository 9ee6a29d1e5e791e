#pragma once

#include "base/Vec.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Yx {

/// Planar faces of three or four corners, for formats that have no solids of their own. Each face runs
/// counter-clockwise seen from outside.
struct FacetedShape {
    std::vector<Vec3d<double>> vertices;
    std::vector<std::vector<uint32_t>> faces;

    static constexpr int Segments = 24; ///< Around every round shape.
    static constexpr int Rings = 12;    ///< From pole to pole of a sphere.

    static FacetedShape sphere(const Vec3d<double>& centre, double radius);
    /// Closed at both ends, centred on `position`.
    static FacetedShape pipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length);
    /// Centred on `position`, with the apex along +`axis`.
    static FacetedShape cone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length);
    /// Six quads. `rotation` is an axis and an angle in radians; `size` the full lengths of the edges.
    static FacetedShape box(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size);

    /// One face of a convex outline, whose last point may repeat its first: of three or four corners as it is, or
    /// else cut into a fan of triangles about its first corner.
    static FacetedShape convexFace(std::span<const Vec3d<double>> outline);

    /// The unit normal of a face, by Newell's method; (1, 0, 0) for a degenerate one.
    Vec3d<double> normalOf(const std::vector<uint32_t>& face) const;
    /// The faces that `isSoundFace` takes, as a shape of no size has none.
    std::vector<std::vector<uint32_t>> soundFaces() const;
};

/// Whether readers take a face of these corners, in order, for a face: three or more, finite, no two at one place,
/// and not so flat that they lie on a line.
bool isSoundFace(std::span<const Vec3d<double>> corners);

} // namespace Yx
