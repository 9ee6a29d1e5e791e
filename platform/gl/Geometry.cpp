/*
 * Stores interleaved vertices in GL buffers and connects them by attribute name to the inputs of a
 * shader program. A Geometry has a vertex array for each context and remembers which link of a
 * material it was configured for, so bind() repeats the connecting only after a change of material
 * or buffers. Data must be in whole vertices, since the stride and the offsets follow from the
 * order of the attributes.
 */
#include "gl/Geometry.h"

#include "gl/Exception.h"
#include "gl/Gl.h"
#include "gl/Material.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Tgx {
namespace {

size_t byteSize(const Attribute& attribute)
{
    switch (attribute.type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return attribute.components;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return attribute.components * sizeof(GLshort);
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return attribute.components * sizeof(GLfloat);
    }
    throw Exception("The attribute '" + attribute.name + "' has an unknown type.");
}

bool shareAttribute(const Buffer& a, const Buffer& b)
{
    const auto found =
        std::ranges::find_first_of(a.getAttributes(), b.getAttributes(), {}, &Attribute::name, &Attribute::name);
    return found != a.getAttributes().end();
}

bool isPerVertex(const Buffer& buffer)
{
    // One attribute with divisor 0 is enough. A buffer with nothing but per-instance attributes
    // says nothing about the number of vertices.
    return std::ranges::count(buffer.getAttributes(), 0u, &Attribute::divisor) > 0;
}

} // namespace

Buffer::Buffer(unsigned usage, std::vector<Attribute> attributes)
    : m_name(generateName(glGenBuffers), [](GLuint name) { glDeleteBuffers(1, &name); }), m_usage(usage),
      m_attributes(std::move(attributes))
{
    // Three floats and four unsigned bytes make a stride of 12 + 4 = 16. If a type is unknown and
    // this throws, m_name already owns the GL buffer and releases it.
    for (const Attribute& attribute : m_attributes)
        m_stride += byteSize(attribute);
    if (m_stride == 0)
        throw Exception("A buffer needs an attribute.");
}

void Buffer::setData(const void* data, size_t size)
{
    if (size % m_stride != 0)
        throw Exception("`setData` byte size of data does not match up with configured stride.");
    m_size = size;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), data, m_usage);
}

void Buffer::connectTo(unsigned program) const
{
    const GLint previous = getInteger(GL_ARRAY_BUFFER_BINDING);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    size_t offset = 0;
    for (const Attribute& attribute : m_attributes) {
        // The location is negative when the program does not use the attribute. Its bytes are
        // skipped all the same, or the later offsets would be wrong.
        if (const GLint location = glGetAttribLocation(program, attribute.name.c_str()); location >= 0) {
            glVertexAttribPointer(location, attribute.components, attribute.type, GL_TRUE, GLsizei(m_stride),
                                  reinterpret_cast<const void*>(offset));
            glVertexAttribDivisor(location, attribute.divisor);
            glEnableVertexAttribArray(location);
        }
        offset += byteSize(attribute);
    }
    // The vertex array has recorded the buffer with each pointer, so the earlier binding can come
    // back without disturbing it.
    glBindBuffer(GL_ARRAY_BUFFER, previous);
}

Geometry::Geometry(unsigned primitive)
    : m_primitive(primitive), m_vertexArray([](GLuint name) { glDeleteVertexArrays(1, &name); })
{}

void Geometry::bindBuffer(std::shared_ptr<Buffer> buffer)
{
    if (std::ranges::count(m_buffers, buffer))
        return;
    std::erase_if(m_buffers, [&](const auto& bound) { return shareAttribute(*bound, *buffer); });
    m_buffers.push_back(std::move(buffer));
    // bind() skips connecting while the link id is the same, so without this it would go on using
    // the pointers to the replaced buffers.
    m_vertexArray.invalidate();
}

size_t Geometry::getVertexCount() const
{
    // Stays empty until a per-vertex buffer is met, which tells "none" from a buffer without data.
    // Buffers of 100 and 80 vertices give 80, so drawing does not read past the shorter one.
    std::optional<size_t> count;
    for (const auto& buffer : m_buffers)
        if (isPerVertex(*buffer))
            count = std::min(count.value_or(SIZE_MAX), buffer->getVertexCount());
    return count.value_or(0);
}

PerContextName::Entry& Geometry::vertexArray()
{
    auto& entry = m_vertexArray.current();
    if (!entry.name)
        entry.name = generateName(glGenVertexArrays);
    return entry;
}

unsigned Geometry::getName()
{
    auto& entry = vertexArray();
    // The caller is about to set its own pointers, so the next bind() has to connect the buffers
    // afresh.
    entry.configured = 0;
    return entry.name;
}

void Geometry::bind(const Material& material)
{
    auto& entry = vertexArray();
    glBindVertexArray(entry.name);
    if (std::exchange(entry.configured, material.getLinkId()) == material.getLinkId())
        return;
    // The previous program may have used locations that this one does not; left enabled, they
    // would still be fetched from their old buffers.
    for (GLint location = getInteger(GL_MAX_VERTEX_ATTRIBS); location-- > 0;)
        glDisableVertexAttribArray(location);
    for (const auto& buffer : m_buffers)
        buffer->connectTo(material.getName());
}

} // namespace Tgx
