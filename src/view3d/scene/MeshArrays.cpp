/*
 * Collects a mesh in plain arrays and turns it into a geometry, either a new one or one whose
 * buffers are filled again. Vertices, normals and texture coordinates run in parallel, and the
 * indices refer to all of them by position, so whatever adds vertices has to keep the arrays in
 * step.
 */
#include "view3d/scene/MeshArrays.h"

namespace Yx3d {
namespace {

// Reuses the buffer if there is one and it takes the values; the caller has to store the result,
// which may be a new buffer.
template <class T>
SmartPtr<_3BufferItem> refilled(_3BufferItem* buffer, const std::vector<T>& values, BufferKind kind)
{
    // One that is locked keeps its contents for whoever holds it, and is replaced.
    if (buffer && buffer->assign(values))
        return buffer;
    return _3BufferItem::from(values, kind);
}

} // namespace

uint32_t MeshArrays::addVertex(const Vec3f& position, const Vec3f& normal, Vec2f texCoord)
{
    vertices.push_back(position);
    normals.push_back(normal);
    texCoords.push_back(texCoord);
    return uint32_t(vertices.size() - 1);
}

// `part` has to be another mesh, since the loops read its arrays while these grow. Its texture
// coordinates and its type are not taken over.
void MeshArrays::append(const MeshArrays& part, const Mat4f& placement)
{
    // Taken before the vertices grow, as it shifts the part's indices: behind 4 vertices, the
    // part's index 2 becomes 6.
    const auto first = uint32_t(vertices.size());
    for (const Vec3f& vertex : part.vertices)
        vertices.push_back(placement.transformPoint(vertex));
    for (const Vec3f& normal : part.normals)
        normals.push_back(placement.transformDirection(normal));
    for (const uint32_t index : part.indices)
        indices.push_back(first + index);
}

void MeshArrays::scale(const Vec3f& factors)
{
    for (Vec3f& vertex : vertices)
        vertex = {vertex.x * factors.x, vertex.y * factors.y, vertex.z * factors.z};
}

SmartPtr<_3Geometry> MeshArrays::toGeometry() const
{
    auto geometry = make<_3Geometry>();
    geometry->setVertexBuffer(_3BufferItem::from(vertices));
    geometry->setIndexBuffer(_3BufferItem::from(indices, BufferKind::SingleIndex));
    if (!normals.empty())
        geometry->setNormalBuffer(_3BufferItem::from(normals));
    geometry->setMeshType(type);
    return geometry;
}

void MeshArrays::refill(_3Geometry& geometry) const
{
    geometry.setVertexBuffer(refilled(geometry.getVertexBuffer(), vertices, BufferKind::Dynamic));
    geometry.setIndexBuffer(refilled(geometry.getIndexBuffer(), indices, BufferKind::MultipleIndex));
    geometry.setNormalBuffer(refilled(geometry.getNormalBuffer(), normals, BufferKind::Dynamic));
    if (_3BufferItem* buffer = geometry.getTexCoordBuffer(0))
        geometry.setTexCoordBuffer(refilled(buffer, texCoords, BufferKind::Dynamic), 0);
    geometry.setMeshType(type);
    // The box set before belonged to the old vertices.
    geometry.setBBox({});
}

std::vector<Vec2f> stretchOverUnitSquare(std::span<const Vec3f> vertices)
{
    Yx::Box box;
    for (const Vec3f& vertex : vertices)
        box.add(vertex);
    const Vec3f size = box.getSize();
    // With x running from 2 to 6, a vertex at 3 gets 1 / 4 = 0.25. A flat direction has size 0 and
    // would otherwise divide by zero.
    const auto share = [](float part, float whole) { return whole > 0 ? part / whole : 0; };

    std::vector<Vec2f> coordinates;
    coordinates.reserve(vertices.size());
    for (const Vec3f& vertex : vertices)
        coordinates.emplace_back(share(vertex.x - box.min.x, size.x), share(vertex.y - box.min.y, size.y));
    return coordinates;
}

} // namespace Yx3d
