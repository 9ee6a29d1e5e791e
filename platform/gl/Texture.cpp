/*
 * Makes textures of one level, fills them, and joins them into framebuffers. Storage and uploads
 * take their GL terms from the same table, so the two agree. Work on a texture goes through a
 * temporary binding. A framebuffer is set up when its name is first asked for in a context, and is
 * then reused there.
 */
#include "gl/Texture.h"

#include "base/OnScopeExit.h"
#include "gl/Exception.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"

#include <string>

namespace Tgx {
namespace {

struct GlFormat {
    // How GL is to store the pixels; the other two describe the caller's memory. Bgr and Rgb are
    // stored alike and differ only in the order in which their bytes are read.
    GLint internal;
    GLenum layout, type;
};

GlFormat toGl(Texture::Format format)
{
    switch (format) {
    case Texture::Format::Float: return {GL_R32F, GL_RED, GL_FLOAT};
    case Texture::Format::Bgr: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case Texture::Format::Rgb: return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    case Texture::Format::Rgba: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case Texture::Format::Depth: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT};
    }
    throw Exception("Unknown texture format.");
}

// The result must be kept in a variable: dropped, it would restore the old binding at once.
auto bindForScope(GLuint texture)
{
    const GLint previous = getInteger(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    return Yx::OnScopeExit([previous] { glBindTexture(GL_TEXTURE_2D, previous); });
}

} // namespace

Texture::Texture(int width, int height, Format format, unsigned minFilter, unsigned magFilter, unsigned wrapS,
                 unsigned wrapT)
    : m_name(generateName(glGenTextures), [](GLuint name) { glDeleteTextures(1, &name); }), m_width(width),
      m_height(height), m_format(format)
{
    if (std::min(width, height) < 1 || unsigned(std::max(width, height)) > maxSize())
        throw Exception("Cannot make a texture of " + std::to_string(width) + " x " + std::to_string(height) + ".");
    const GlFormat gl = toGl(format);
    const auto bound = bindForScope(m_name);
    // GL's default filter for shrinking needs mipmaps, without which a texture of one level would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrapT));
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, gl.layout, gl.type, nullptr);
}

unsigned Texture::maxSize()
{
    return getInteger(GL_MAX_TEXTURE_SIZE);
}

void Texture::setData(const void* pixels, int rowAlignment)
{
    const GlFormat gl = toGl(m_format);
    const auto bound = bindForScope(m_name);
    // A row of 5 Rgb pixels has 15 bytes; with an alignment of 4 the next row starts at byte 16.
    const ScopedPixelStore alignment(GL_UNPACK_ALIGNMENT, rowAlignment);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, gl.layout, gl.type, pixels);
}

Target::Target(std::shared_ptr<Texture> color, std::shared_ptr<Texture> depth)
    : m_color(std::move(color)), m_depth(std::move(depth)),
      m_framebuffer([](GLuint name) { glDeleteFramebuffers(1, &name); })
{}

unsigned Target::getName()
{
    // Framebuffers are not shared between contexts, so each context has its own entry.
    auto& entry = m_framebuffer.current();
    if (entry.configured)
        return entry.name;
    if (!entry.name)
        entry.name = generateName(glGenFramebuffers);

    const GLint previous = getInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.name);
    glFramebufferTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_color ? m_color->getName() : 0, 0);
    glFramebufferTexture(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, m_depth ? m_depth->getName() : 0, 0);
    // A failure leaves this false but keeps the name, so the next call attaches and checks again.
    // The old binding is back before the throw.
    entry.configured = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous);
    if (!entry.configured)
        throw Exception("The textures of a target do not make a complete framebuffer.");
    return entry.name;
}

} // namespace Tgx
