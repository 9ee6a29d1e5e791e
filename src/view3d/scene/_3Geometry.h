#pragma once

#include "Renderer3D/RenderModes.h"
#include "Renderer3D/_3BufferItem.h"
#include "view3d/scene/_3AttrContainer.h"

namespace Yx3d {

enum class MeshType {
    Triangles = 0,
    Quads = 1,
    TriangleStrip = 2,
    TriangleFan = 3,
    Points = 4,
    Lines = 5,
    LineStrip = 6
};

/// The arrays that a node is drawn from. A copy shares them. They are replaced under the scene locks of the views
/// that show the geometry. Where they are only ever drawn, the model lock is enough: a draw holds on to them.
/// The box works on any thread.
class _3Geometry : public _3AttrContainer {
    KW_CLASS(_3Geometry, _3AttrContainer)
public:
    struct Buffers {
        SmartPtr<_3BufferItem> vertices, indices, colors, normals;
        std::vector<SmartPtr<_3BufferItem>> texCoords;
    };

    void init(CreateType type, const Yx::AttrContainer* source) override;

    /// Vec3f, uint32_t, Rgb8, Vec3f and Vec2f elements. Any may be null.
    _3BufferItem* getVertexBuffer() const { return m_vertices; }
    _3BufferItem* getIndexBuffer() const { return m_indices; }
    _3BufferItem* getColorBuffer() const { return m_colors; }
    _3BufferItem* getNormalBuffer() const { return m_normals; }
    _3BufferItem* getTexCoordBuffer(unsigned stage) const
    {
        return stage < m_texCoords.size() ? m_texCoords[stage].get() : nullptr;
    }
    unsigned getNumTexCoordBuffers() const { return static_cast<unsigned>(m_texCoords.size()); }
    /// All of them, for a reader that another thread may replace them under.
    Buffers retainBuffers() const;

    void setVertexBuffer(_3BufferItem* buffer) { replace(m_vertices, buffer); }
    void setIndexBuffer(_3BufferItem* buffer) { replace(m_indices, buffer); }
    void setColorBuffer(_3BufferItem* buffer) { replace(m_colors, buffer); }
    void setNormalBuffer(_3BufferItem* buffer) { replace(m_normals, buffer); }
    void setTexCoordBuffer(_3BufferItem* buffer, unsigned stage);
    /// Drops all buffers.
    void reset();
    /// Puts in a new mesh at once: vertices, indices, colours and the texture coordinates of stage 0, with an empty
    /// box, so that no reader sees new vertices with old indices or a box of the old mesh.
    void replaceMesh(const Buffers& mesh);

    MeshType getMeshType() const { return m_meshType; }
    void setMeshType(MeshType type) { m_meshType = type; }
    CullingMode getCullingMode() const { return m_cullingMode; }
    void setCullingMode(CullingMode mode) { m_cullingMode = mode; }

    /// Empty until somebody sets it or asks with `inqBBox`. It does not follow the buffers: set an empty one for that.
    Yx::Box getBBox() const;
    void setBBox(const Yx::Box& box);
    /// The same, but an empty box is first made from the vertices that the indices name.
    Yx::Box inqBBox() const;

    /// Dynamic buffers are left out. The box is written as `inqBBox` gives it, so that a save does not depend on
    /// whether a view has asked for it yet; it is not read back.
    Result writeTo(Yx::ModelOutFormat& out) const override;

protected:
    Result readRecord(Yx::ModelInFormat& in, std::string_view keyword) override;

private:
    Result readParameters(Yx::ModelInFormat& in);
    Result readTexCoords(Yx::ModelInFormat& in);
    void replace(SmartPtr<_3BufferItem>& slot, SmartPtr<_3BufferItem> buffer);

    mutable SpinLock m_bufferLock; ///< Between the setters and `retainBuffers`.
    SmartPtr<_3BufferItem> m_vertices, m_indices, m_colors, m_normals;
    std::vector<SmartPtr<_3BufferItem>> m_texCoords;
    std::atomic<MeshType> m_meshType = MeshType::Triangles;
    CullingMode m_cullingMode = CullingMode::Back;
    mutable SpinLock m_boxLock;
    mutable Yx::Box m_box; ///< A cache of what the buffers give.
};

} // namespace Yx3d
