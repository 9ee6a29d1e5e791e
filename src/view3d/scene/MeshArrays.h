#pragma once

#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

/// A mesh on its way into a _3Geometry. Normals and texture coordinates are one for each vertex, or none.
struct MeshArrays {
    std::vector<Vec3f> vertices;
    std::vector<Vec3f> normals;
    std::vector<Vec2f> texCoords;
    std::vector<uint32_t> indices;
    MeshType type = MeshType::Triangles;

    /// Returns its index.
    uint32_t addVertex(const Vec3f& position, const Vec3f& normal, Vec2f texCoord);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    /// Adds the vertices, normals and indices of `part`, turned and moved by `placement`.
    void append(const MeshArrays& part, const Mat4f& placement = {});
    /// Leaves the normals as they are.
    void scale(const Vec3f& factors);

    /// A new geometry with static buffers, without the texture coordinates.
    SmartPtr<_3Geometry> toGeometry() const;
    /// For a mesh that is made again and again: refills the geometry's buffers, and makes dynamic ones where it has
    /// none. Texture coordinates are stored only if it has a buffer for them. By whoever draws the geometry.
    void refill(_3Geometry& geometry) const;
};

/// Texture coordinates from x and y, each scaled by itself so that it runs from 0 to 1; 0 where it does not vary.
std::vector<Vec2f> stretchOverUnitSquare(std::span<const Vec3f> vertices);

} // namespace Yx3d
