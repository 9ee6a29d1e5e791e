#pragma once

#include "Renderer3D/_3BufferItem.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Object.h"

#include <array>
#include <span>

namespace Yx3d {

/// One face or line of a mesh, as the indices name it.
struct MeshFace {
    std::array<uint32_t, 4> indices{};
    size_t size = 0;

    std::span<const uint32_t> view() const { return {indices.data(), size}; }
};

/// Whether the kind has faces, lines or neither.
inline bool hasFaces(MeshType type)
{
    return type == MeshType::Triangles || type == MeshType::Quads || type == MeshType::TriangleStrip ||
           type == MeshType::TriangleFan;
}
inline bool hasLines(MeshType type)
{
    return type == MeshType::Lines || type == MeshType::LineStrip;
}

/// Calls `visit` with each face of a mesh of faces, or each line of one of lines, in order: three indices a triangle,
/// four a quad, a strip's every second triangle turned so that all face one way, a fan's about its first index, two
/// indices a line. A line strip is one line of all its indices, and is left out here. Indices that make no whole face
/// are left out.
template <class Visit>
void forEachFace(MeshType type, std::span<const uint32_t> indices, Visit&& visit)
{
    const size_t count = indices.size();
    const auto face = [&](auto... index) { visit(MeshFace{{index...}, sizeof...(index)}); };
    switch (type) {
    case MeshType::Triangles:
        for (size_t i = 0; i + 2 < count; i += 3)
            face(indices[i], indices[i + 1], indices[i + 2]);
        break;
    case MeshType::Quads:
        for (size_t i = 0; i + 3 < count; i += 4)
            face(indices[i], indices[i + 1], indices[i + 2], indices[i + 3]);
        break;
    case MeshType::TriangleStrip:
        for (size_t k = 2; k < count; ++k) {
            if (k % 2 == 0)
                face(indices[k - 2], indices[k - 1], indices[k]);
            else
                face(indices[k], indices[k - 1], indices[k - 2]);
        }
        break;
    case MeshType::TriangleFan:
        for (size_t k = 2; k < count; ++k)
            face(indices[0], indices[k - 1], indices[k]);
        break;
    case MeshType::Lines:
        for (size_t i = 0; i + 1 < count; i += 2)
            face(indices[i], indices[i + 1]);
        break;
    default: break;
    }
}

/// Calls `visit(a, b, c)` with each triangle of a face, as formats of triangles alone take it: a triangle is one, a
/// quad the two on the diagonal from its first corner to its third, both turned as the quad.
template <class Visit>
void forEachTriangleOf(const MeshFace& face, Visit&& visit)
{
    const auto& i = face.indices;
    visit(i[0], i[1], i[2]);
    if (face.size == 4)
        visit(i[2], i[3], i[0]);
}

/// The same as triangles only: a quad becomes two, and meshes of points or lines have none.
template <class Visit>
void forEachTriangle(MeshType type, std::span<const uint32_t> indices, Visit&& visit)
{
    if (!hasFaces(type))
        return;
    forEachFace(type, indices, [&](const MeshFace& face) { forEachTriangleOf(face, visit); });
}

/// How many triangles the faces of a mesh of that kind make, as `forEachTriangle` hands them on.
inline size_t triangleCount(MeshType type, std::span<const uint32_t> indices)
{
    size_t count = 0;
    forEachTriangle(type, indices, [&](uint32_t, uint32_t, uint32_t) { ++count; });
    return count;
}

/// Calls `read(geometry, vertices, indices)` with the vertices and indices of the node's shown geometry held for
/// reading, as a mesh or a tessellated shape has it. A node without a geometry, or whose geometry lacks either
/// buffer, is not read.
template <class Read>
void readMeshBuffers(const _3Object& mesh, Read&& read)
{
    const _3GeoContainer* container = mesh.getGeoContainer();
    const _3Geometry* geometry = container ? container->getGeometry() : nullptr;
    if (!geometry)
        return;
    const auto buffers = geometry->retainBuffers();
    const BufferReader<Vec3f> vertices(buffers.vertices.get());
    const BufferReader<uint32_t> indices(buffers.indices.get());
    if (vertices && indices)
        read(*geometry, vertices, indices);
}

} // namespace Yx3d
