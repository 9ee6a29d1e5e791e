/*
 * Holds the vertex, index, colour, normal and texture coordinate buffers of a geometry, with a
 * cached bounding box beside them. The setters go through m_bufferLock, and retainBuffers takes
 * the same lock to hand out references that survive a later replacement. The box has a lock of its
 * own, and inqBBox fills it from the indexed vertices when it is found empty. Code that needs both
 * locks takes m_bufferLock first.
 */
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

void _3Geometry::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    const auto* original = dynamicCast<_3Geometry>(source);
    if (!original)
        return;
    // Only references are copied, so both geometries share their buffers until a setter swaps one.
    // The box is left out and is computed again on demand.
    m_vertices = original->m_vertices;
    m_indices = original->m_indices;
    m_colors = original->m_colors;
    m_normals = original->m_normals;
    m_texCoords = original->m_texCoords;
    m_meshType = original->getMeshType();
    m_cullingMode = original->m_cullingMode;
}

_3Geometry::Buffers _3Geometry::retainBuffers() const
{
    std::scoped_lock lock(m_bufferLock);
    return {m_vertices, m_indices, m_colors, m_normals, m_texCoords};
}

void _3Geometry::replace(SmartPtr<_3BufferItem>& slot, SmartPtr<_3BufferItem> buffer)
{
    std::scoped_lock lock(m_bufferLock);
    // The old buffer ends up in the parameter, which outlives the lock, so its release does not
    // run while the spin lock is held.
    std::swap(slot, buffer);
}

void _3Geometry::setTexCoordBuffer(_3BufferItem* buffer, unsigned stage)
{
    std::scoped_lock lock(m_bufferLock);
    // Setting stage 2 on an empty table makes three slots, of which 0 and 1 stay null.
    if (stage >= m_texCoords.size())
        m_texCoords.resize(size_t(stage) + 1);
    m_texCoords[stage] = buffer;
}

void _3Geometry::reset()
{
    std::scoped_lock lock(m_bufferLock);
    m_vertices = m_indices = m_colors = m_normals = nullptr;
    m_texCoords.clear();
}

void _3Geometry::replaceMesh(const Buffers& mesh)
{
    Buffers old;
    {
        // In the order of inqBBox, which reads the buffers while it fills the box.
        std::scoped_lock buffers(m_bufferLock);
        std::scoped_lock box(m_boxLock);
        old = {m_vertices, m_indices, m_colors, m_normals, m_texCoords};
        m_vertices = mesh.vertices;
        m_indices = mesh.indices;
        m_colors = mesh.colors;
        if (m_texCoords.empty())
            m_texCoords.resize(1);
        m_texCoords[0] = mesh.texCoords.empty() ? nullptr : mesh.texCoords[0];
        m_box = Yx::Box();
    }
    // The old buffers are let go outside the locks.
}

Yx::Box _3Geometry::getBBox() const
{
    std::scoped_lock lock(m_boxLock);
    return m_box;
}

void _3Geometry::setBBox(const Yx::Box& box)
{
    std::scoped_lock lock(m_boxLock);
    m_box = box;
}

Yx::Box _3Geometry::inqBBox() const
{
    Yx::Box box = getBBox();
    if (box.isValid() || !m_vertices || !m_indices)
        return box;

    box.clear();
    const auto vertices = m_vertices->getElements<Vec3f>();
    for (const uint32_t index : m_indices->getElements<uint32_t>()) {
        // With 4 vertices, index 3 counts and index 4 is skipped. Vertices that no index names do
        // not widen the box.
        if (index < vertices.size())
            box.add(vertices[index]);
    }
    std::scoped_lock lock(m_boxLock);
    m_box = box;
    return box;
}

} // namespace Yx3d
