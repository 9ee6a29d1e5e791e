/*
 * Collects the geometry of a walked scene subtree in one common frame. Both visitors call enter
 * first, so that frame() leads from the node's own coordinates to those of the result; the base
 * class's visitDone takes that step back. Triangle meshes go into lists that the caller owns, the
 * other shapes into the visitor's own records, and the walk goes on below each node whether or not
 * it gave anything.
 */
#include "view3d/scene/visitors/ExtractVisitors.h"

#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

ExtractMeshVisitor::ExtractMeshVisitor(std::vector<uint32_t>& indices, std::vector<Vec3f>& vertices,
                                       const Mat4f& matrix, unsigned firstLevel, unsigned maxLevel)
    : PlacingVisitor(Mat4d<double>(matrix), firstLevel, maxLevel), m_indices(indices), m_vertices(vertices)
{}

int ExtractMeshVisitor::visit(_3Object* node)
{
    enter(*node);
    const _3Geometry* geometry = node->getFittedShape().kind == FittedShape::Mesh ? node->getGeometry() : nullptr;
    if (geometry && geometry->getMeshType() == MeshType::Triangles)
        append(*geometry);
    return Visit::Continue;
}

void ExtractMeshVisitor::append(const _3Geometry& geometry)
{
    const _3BufferItem* vertices = geometry.getVertexBuffer();
    const _3BufferItem* indices = geometry.getIndexBuffer();
    if (!vertices || !indices || indices->getCount() < 3)
        return;

    // Taken before the vertices are added, because a geometry counts its indices from 0. With 100
    // vertices already in the list, its triangle 0, 1, 2 is stored as 100, 101, 102.
    const auto base = uint32_t(m_vertices.size());
    const auto positions = vertices->getElements<Vec3f>();
    m_vertices.insert(m_vertices.end(), positions.begin(), positions.end());
    // Only the vertices from base on are moved; those before it came from earlier meshes or from
    // the caller.
    if (const Mat4f matrix(frame()); !matrix.isIdentity()) {
        for (Vec3f& position : std::span(m_vertices).subspan(base))
            position = matrix.transformPoint(position);
    }
    // A triangle that names a vertex the geometry does not have, as a damaged file can, is left out.
    const auto triangles = indices->getElements<uint32_t>();
    // Eight indices give triangles at 0 and 3; the last two make no whole triangle and are
    // ignored.
    for (size_t first = 0; first + 3 <= triangles.size(); first += 3) {
        const auto corners = triangles.subspan(first, 3);
        if (std::ranges::all_of(corners, [&](uint32_t index) { return index < positions.size(); })) {
            for (const uint32_t index : corners)
                m_indices.push_back(base + index);
        }
    }
}

int ExtractObjectVisitor::visit(_3Object* node)
{
    enter(*node);
    const auto [kind, dimensions] = node->getFittedShape();
    if (auto* records = recordsOf(kind))
        records->push_back({Mat4f(frame()), dimensions.x, dimensions.y, dimensions.z});
    return Visit::Continue;
}

std::vector<ExtractObjectVisitor::ObjParams>* ExtractObjectVisitor::recordsOf(FittedShape::Kind kind)
{
    switch (kind) {
    case FittedShape::Pipe: return &m_pipes;
    case FittedShape::Sphere: return &m_spheres;
    case FittedShape::Cone: return &m_cones;
    case FittedShape::Box: return &m_boxes;
    default: return nullptr;
    }
}

int ExtractObjectVisitor::getNumObjects() const
{
    return int(m_pipes.size() + m_spheres.size() + m_cones.size() + m_boxes.size());
}

} // namespace Yx3d
