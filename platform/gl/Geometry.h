#pragma once

#include "gl/GlName.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Tgx {

class Material;

/// One field of a vertex. Integer components reach the shader normalised.
struct Attribute {
    std::string name;
    unsigned type = 0; ///< GL_FLOAT, GL_UNSIGNED_BYTE, ...
    int components = 0;
    unsigned divisor = 0; ///< 0: one value for each vertex.
};

/// Vertices whose attributes are interleaved without padding. Render thread.
class Buffer {
public:
    /// `usage` is GL_STATIC_DRAW or the like.
    Buffer(unsigned usage, std::vector<Attribute> attributes);

    /// Replaces the contents, and leaves the buffer bound to GL_ARRAY_BUFFER.
    /// Throws Exception unless `size` is a whole number of vertices.
    void setData(const void* data, size_t size);
    template <std::ranges::contiguous_range Range>
    void setData(const Range& values)
    {
        setData(std::ranges::data(values), std::span(values).size_bytes());
    }

    unsigned getName() const { return m_name; }
    unsigned getUsage() const { return m_usage; }
    const std::vector<Attribute>& getAttributes() const { return m_attributes; }
    size_t getStride() const { return m_stride; }
    size_t getSize() const { return m_size; }
    size_t getVertexCount() const { return m_size / m_stride; }

    /// Points the bound vertex array at the attributes that `program` reads.
    void connectTo(unsigned program) const;

private:
    SharedName m_name;
    unsigned m_usage;
    std::vector<Attribute> m_attributes;
    size_t m_stride = 0;
    size_t m_size = 0;
};

/// A kind of primitive and the buffers, if any, that its vertices come from. Drawn in any context, one at a time.
class Geometry {
public:
    /// `primitive` is GL_TRIANGLE_STRIP or the like.
    explicit Geometry(unsigned primitive);

    /// Keeps the buffer, in place of any that has an attribute of the same name.
    void bindBuffer(std::shared_ptr<Buffer> buffer);

    unsigned getPrimitive() const { return m_primitive; }
    bool hasBuffers() const { return !m_buffers.empty(); }
    /// What the shortest buffer holds now.
    size_t getVertexCount() const;
    /// The vertex array in the current context, for a caller that sets its pointers itself.
    unsigned getName();
    /// Binds the vertex array, with its attributes connected by name to those of the linked `material`.
    void bind(const Material& material);

private:
    PerContextName::Entry& vertexArray();

    unsigned m_primitive;
    std::vector<std::shared_ptr<Buffer>> m_buffers;
    PerContextName m_vertexArray;
};

} // namespace Tgx
