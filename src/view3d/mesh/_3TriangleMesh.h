#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// Triangles as plain arrays, for geometric queries: triangle t joins the vertices at indices 3t to 3t + 2.
/// Used by one thread at a time.
class _3TriangleMesh : public BaseNode {
    KW_CLASS(_3TriangleMesh, BaseNode)
public:
    _3TriangleMesh() = default;
    _3TriangleMesh(const _3TriangleMesh&) = default;
    _3TriangleMesh(std::vector<Vec3f> vertices, std::vector<uint32_t> indices)
        : m_vertices(std::move(vertices)), m_indices(std::move(indices))
    {}
    _3TriangleMesh& operator=(const _3TriangleMesh&) = default;

    /// Appends the triangles of the meshes below `node`, on the levels from `firstLevel` down. Their frame is that
    /// of the node's parent, or from a first level of 1 the node's own; `matrix` is applied after that. Under the
    /// caller's locks.
    void addMesh(_3Object* node, const Mat4f* matrix = nullptr, unsigned firstLevel = 0, unsigned maxLevel = AllLevels);
    /// Keeps the capacity.
    void clear();

    int getNumVertices() const { return int(m_vertices.size()); }
    int getTriangleCount() const { return int(m_indices.size() / 3); }
    const Vec3f* getVertices() const { return m_vertices.data(); }
    const uint32_t* getIndices() const { return m_indices.data(); }
    std::span<const Vec3f> vertices() const { return m_vertices; }
    std::span<const uint32_t> indices() const { return m_indices; }

    /// The vertices stay as they are.
    void setIndexList(std::vector<uint32_t> indices) { m_indices = std::move(indices); }
    /// Replaces each vertex p by p·matrix.
    void transform(const Mat4f& matrix);

private:
    std::vector<Vec3f> m_vertices;
    std::vector<uint32_t> m_indices;
};

} // namespace Yx3d
