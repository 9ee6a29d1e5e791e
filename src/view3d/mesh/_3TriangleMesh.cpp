/*
 * Fills two plain arrays with the triangles that a visitor finds below a scene node, and can empty
 * them or move the vertices.
 */
#include "view3d/mesh/_3TriangleMesh.h"

#include "view3d/scene/visitors/ExtractVisitors.h"

namespace Yx3d {

void _3TriangleMesh::addMesh(_3Object* node, const Mat4f* matrix, unsigned firstLevel, unsigned maxLevel)
{
    if (!node)
        return;
    // The visitor works on the member arrays themselves, so repeated calls collect several nodes.
    ExtractMeshVisitor visitor(m_indices, m_vertices, matrix ? *matrix : Mat4f(), firstLevel, maxLevel);
    node->traverseVisitor(visitor, Walk::PreAndDone);
}

void _3TriangleMesh::clear()
{
    m_vertices.clear();
    m_indices.clear();
}

void _3TriangleMesh::transform(const Mat4f& matrix)
{
    for (Vec3f& vertex : m_vertices)
        vertex = matrix.transformPoint(vertex);
}

} // namespace Yx3d
