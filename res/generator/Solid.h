#pragma once

#include "view3d/scene/MeshArrays.h"

namespace Yx3d {

/// Closed shapes as triangles with normals, to be placed and put together.
struct Solid : MeshArrays {
    /// Turns a profile of (radius, z) points about the z axis. It runs anticlockwise, so upwards on the outside.
    static Solid lathe(const std::vector<Vec2f>& profile, uint32_t segments = 24);
    static Solid cylinder(float radius, float bottom, float top);
    static Solid sphere(float radius);
    /// About the z axis. Its cross-section is an ellipse with the given half axes.
    static Solid ring(float radius, Vec2f thickness);
    /// From the origin along z.
    static Solid arrow(float length, float shaftRadius, float headLength);
    static Solid rod(const Vec3f& from, const Vec3f& to, float radius);
    /// Centred, with rounded edges.
    static Solid box(const Vec3f& size, float edgeRadius);

    /// `rigid` may turn and move, but not scale.
    [[nodiscard]] Solid transformed(const Mat4f& rigid) const;
    [[nodiscard]] Solid at(const Vec3f& position) const { return transformed(Mat4f::translation(position)); }
    /// Turned so that its z axis points in that direction.
    [[nodiscard]] Solid along(const Vec3f& direction) const;

    Solid& operator+=(const Solid& other);
    friend Solid operator+(Solid a, const Solid& b) { return a += b; }
};

/// A rotation that takes the z axis to `direction`.
Mat4f turnZTo(const Vec3f& direction);

} // namespace Yx3d
