#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/RenderScopes.h"
#include "gl/Gl.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {
namespace {

constexpr size_t MaxUnflushedArrayBytes = 4 << 20;

GLenum primitiveOf(MeshType type)
{
    switch (type) {
    case MeshType::Quads: return GL_QUADS;
    case MeshType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case MeshType::TriangleFan: return GL_TRIANGLE_FAN;
    case MeshType::Points: return GL_POINTS;
    case MeshType::Lines: return GL_LINES;
    case MeshType::LineStrip: return GL_LINE_STRIP;
    default: return GL_TRIANGLES;
    }
}

void setClientState(GLenum array, bool on)
{
    on ? glEnableClientState(array) : glDisableClientState(array);
}

/// The arrays of a geometry, locked for reading. GL draws straight from their memory.
class ClientArrays {
public:
    ClientArrays(const _3Geometry& geometry, uint32_t first, uint32_t count)
        : m_type(geometry.getMeshType()), m_buffers(geometry.retainBuffers()), m_vertices(m_buffers.vertices),
          m_colors(m_buffers.colors), m_normals(m_buffers.normals), m_indices(m_buffers.indices),
          m_range(m_indices.subspan(std::min<size_t>(first, m_indices.size())))
    {
        m_range = m_range.first(std::min<size_t>(count, m_range.size()));
        for (const uint32_t index : m_range)
            m_highestIndex = std::max(m_highestIndex, index);
    }

    /// False when there is nothing to draw, an index has no vertex, or somebody is writing one of the arrays.
    bool areReady() const
    {
        return !m_range.empty() && coversIndices(m_vertices.size()) && (m_colors || !m_buffers.colors) &&
               (m_normals || !m_buffers.normals);
    }

    bool hasNormals() const { return coversIndices(m_normals.size()); }

    /// What GL copies of the arrays for the draw.
    size_t copiedBytes() const
    {
        size_t perVertex = sizeof(Vec3f);
        if (hasNormals())
            perVertex += sizeof(Vec3f);
        if (coversIndices(m_colors.size()))
            perVertex += sizeof(Rgb8);
        perVertex += m_buffers.texCoords.size() * sizeof(Vec2f);
        return (size_t(m_highestIndex) + 1) * perVertex + m_range.size_bytes();
    }

    void draw() const
    {
        glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
        glNormalPointer(GL_FLOAT, 0, m_normals.data());
        glColorPointer(3, GL_UNSIGNED_BYTE, 0, m_colors.data());
        setClientState(GL_VERTEX_ARRAY, true);
        setClientState(GL_NORMAL_ARRAY, hasNormals());
        setClientState(GL_COLOR_ARRAY, coversIndices(m_colors.size()));
        drawWithTexCoordsBelow(std::min(GLTextureManager::getTextureUnitCount(), unsigned(m_buffers.texCoords.size())));
        for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY})
            setClientState(array, false);
    }

private:
    /// GL would read past the end of an array that does not.
    bool coversIndices(size_t size) const { return m_highestIndex < size; }

    /// Each level of the recursion holds one stage's array. It ends with client unit 0 active, as everybody expects.
    void drawWithTexCoordsBelow(unsigned stageCount) const
    {
        if (stageCount == 0) {
            glDrawElements(primitiveOf(m_type), GLsizei(m_range.size()), GL_UNSIGNED_INT, m_range.data());
            return;
        }
        const unsigned stage = stageCount - 1;
        const BufferReader<Vec2f> texCoords(m_buffers.texCoords[stage]);
        if (!coversIndices(texCoords.size()))
            return drawWithTexCoordsBelow(stage);

        glClientActiveTexture(GL_TEXTURE0 + stage);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        setClientState(GL_TEXTURE_COORD_ARRAY, true);
        drawWithTexCoordsBelow(stage);
        glClientActiveTexture(GL_TEXTURE0 + stage);
        setClientState(GL_TEXTURE_COORD_ARRAY, false);
        glClientActiveTexture(GL_TEXTURE0);
    }

    const MeshType m_type;
    const _3Geometry::Buffers m_buffers;
    const BufferReader<Vec3f> m_vertices;
    const BufferReader<Rgb8> m_colors;
    const BufferReader<Vec3f> m_normals;
    const BufferReader<uint32_t> m_indices;
    std::span<const uint32_t> m_range;
    uint32_t m_highestIndex = 0;
};

} // namespace

void GLRender3D::drawObject(_3Object& object, uint32_t first, uint32_t count)
{
    if (const _3Geometry* geometry = object.getGeometry())
        drawIndexed(*geometry, first, count);
}

void GLRender3D::drawGeometry(_3Geometry* geometry, uint32_t first, uint32_t count)
{
    if (geometry && !isSelectionFrame())
        drawIndexed(*geometry, first, count);
}

void GLRender3D::drawIndexed(const _3Geometry& geometry, uint32_t first, uint32_t count)
{
    const MeshType type = geometry.getMeshType();
    if (type == MeshType::Lines || type == MeshType::LineStrip || isWireframe())
        m_state.set(GlState::LineStipple, false);

    const ClientArrays arrays(geometry, first, count);
    if (!arrays.areReady())
        return;
    const ScopedLighting lighting(*this, arrays.hasNormals());
    if (!isBackFaceCulling())
        setCullMode(geometry.getCullingMode());
    arrays.draw();
    // The driver may copy the arrays of each draw and keep the copies until the commands are flushed: in a frame of
    // thousands of scanner symbols they piled up to tens of megabytes.
    m_copiedArrayBytes += arrays.copiedBytes();
    if (m_copiedArrayBytes > MaxUnflushedArrayBytes) {
        glFlush();
        m_copiedArrayBytes = 0;
    }
    // Full-screen quads face the viewer, and would vanish if front faces stayed culled.
    m_state.setCullFace(GL_BACK);
}

} // namespace Yx3d
