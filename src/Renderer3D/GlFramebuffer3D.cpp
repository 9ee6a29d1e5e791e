/*
 * Directs drawing either to a buffer of the window or to a framebuffer object with textures and
 * renderbuffers attached. The attach and delete methods just record what belongs where; GL learns
 * of it in the next bind, which sets up all attachment points again. Checking validity and copying
 * the colour buffer go through that same bind, then put the earlier binding back. Texture names
 * come from the shared texture cache, so binding can also upload a texture.
 */
#include "Renderer3D/GlFramebuffer3D.h"

#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "gl/Gl.h"
#include "storage/Image.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

namespace {

void bindWindow(GLenum buffer)
{
    // Draw and read buffers are state of the bound framebuffer, so the window has to be bound
    // before they are chosen.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(buffer);
    glReadBuffer(buffer);
}

/// Lets a framebuffer be examined in the middle of a frame.
auto keepFramebufferBinding()
{
    // The binding is read when the guard is made, so create it before calling bind and keep it in
    // a named variable.
    return Yx::OnScopeExit(
        [previous = Tgx::getInteger(GL_FRAMEBUFFER_BINDING)] { glBindFramebuffer(GL_FRAMEBUFFER, previous); });
}

GLuint glNameOf(_3Texture* texture)
{
    // The result is 0 without a texture, a GLTextureHandle or a cache, and attaching 0 detaches
    // whatever was at that point.
    const auto handle = texture ? dynamicCast<GLTextureHandle>(texture->getTextureHandle(0)) : nullptr;
    return handle ? handle->getTextureName(GLTextureCache::instance()) : 0;
}

GLenum renderbufferFormat(int depthBits, int stencilBits)
{
    // Drivers take stencil only when it is packed with the depth.
    if (stencilBits > 0)
        return GL_DEPTH24_STENCIL8;
    // Depths other than 24 and 32 fall back to 16 bits. With stencil this line is not reached, so
    // 32 and 8 bits asked for give 24 and 8.
    return depthBits == 24 ? GL_DEPTH_COMPONENT24 : depthBits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT16;
}

} // namespace

bool GlOnScreenFramebuffer3D::isValid()
{
    return Tgx::getInteger(GL_STEREO) != 0;
}

void GlOnScreenFramebuffer3D::bind()
{
    bindWindow(m_drawBuffer);
}

void GlOnScreenFramebuffer3D::unbind()
{
    bindWindow(GL_BACK);
}

SmartPtr<iFrameBuffer3D> GlOnScreenFramebuffer3D::createCompatible(Vec2i size) const
{
    return make<GlOnScreenFramebuffer3D>(size, m_drawBuffer);
}

void GlOffScreenFramebuffer3D::oneTimeInit()
{
    const auto& extensions = YXGLExtensionManager::the();
    // Without framebuffer objects the count stays 0, which turns bind into a no-op. Without draw
    // buffers, a single colour attachment is left.
    if (extensions.framebufferObject)
        s_maxColorAttachments =
            extensions.drawBuffers ? std::min(Tgx::getInteger(GL_MAX_DRAW_BUFFERS), MaxColorTextures) : 1;
}

GlOffScreenFramebuffer3D::GlOffScreenFramebuffer3D(Vec2i size)
    : Base(size), m_framebufferName([](unsigned name) { glDeleteFramebuffers(1, &name); })
{}

GlOffScreenFramebuffer3D::~GlOffScreenFramebuffer3D() = default;

void GlOffScreenFramebuffer3D::Attachment::attachAt(unsigned point) const
{
    // A renderbuffer wins over a texture. With neither, the second call attaches 0 and so clears
    // what an earlier bind had put there.
    if (renderbuffer)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, *renderbuffer);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, glNameOf(texture), 0);
}

void GlOffScreenFramebuffer3D::bind()
{
    const int colorCount = getMaxColorAttachments();
    if (colorCount == 0)
        return;

    // Framebuffer objects are not shared between contexts, so each context gets a name of its own,
    // generated at its first bind. The reference stores the new name for later binds.
    GLuint& name = m_framebufferName.current().name;
    if (name == 0)
        glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);

    // Attached anew each time, since a texture may have had another handle or upload meanwhile.
    std::array<GLenum, MaxColorTextures> drawBuffers{};
    for (int i = 0; i < colorCount; ++i) {
        m_colors[i].attachAt(GL_COLOR_ATTACHMENT0 + i);
        // Unused slots stay in place as GL_NONE, so that shader outputs keep their index: textures
        // at 0 and 2 give attachment 0, none, attachment 2.
        drawBuffers[i] = m_colors[i].texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    m_depth.attachAt(GL_DEPTH_ATTACHMENT);
    m_stencil.attachAt(GL_STENCIL_ATTACHMENT);
    glDrawBuffers(colorCount, drawBuffers.data());
    // Reads come from attachment 0, or from nothing when it has no texture, as in a framebuffer
    // with depth only.
    glReadBuffer(drawBuffers[0]);
}

void GlOffScreenFramebuffer3D::unbind()
{
    bindWindow(GL_BACK);
}

bool GlOffScreenFramebuffer3D::isValid()
{
    const auto binding = keepFramebufferBinding();
    // Completeness is a property of the attachments, so they have to be in place before the status
    // is asked for.
    bind();
    return getMaxColorAttachments() > 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

SmartPtr<iFrameBuffer3D> GlOffScreenFramebuffer3D::createCompatible(Vec2i size) const
{
    return make<GlOffScreenFramebuffer3D>(size);
}

void GlOffScreenFramebuffer3D::attachColorTexture(int index, _3Texture* texture)
{
    // Replaces the whole attachment. An index out of range throws std::out_of_range here, whereas
    // getColorTexture answers it with null.
    m_colors.at(index) = {texture};
}

void GlOffScreenFramebuffer3D::attachDepthTexture(_3Texture* texture)
{
    m_depth = {texture};
}

void GlOffScreenFramebuffer3D::attachStencilTexture(_3Texture* texture)
{
    m_stencil = {texture};
}

_3Texture* GlOffScreenFramebuffer3D::getColorTexture(int index) const
{
    return index >= 0 && index < MaxColorTextures ? m_colors[index].texture.get() : nullptr;
}

void GlOffScreenFramebuffer3D::createDepthStencilBuffers(int depthBits, int stencilBits)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, renderbufferFormat(depthBits, stencilBits), getSize().x, getSize().y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    // This drops an attached depth texture. With stencil, both attachments share one renderbuffer,
    // which lives until the last of them lets go; without, the stencil attachment is left as it
    // was.
    m_depth = {nullptr, std::make_shared<Tgx::SharedName>(name, [](unsigned old) { glDeleteRenderbuffers(1, &old); })};
    if (stencilBits > 0)
        m_stencil = m_depth;
}

SmartPtr<Yx::Image> GlOffScreenFramebuffer3D::copyColorBuffer()
{
    const auto handle = getColorTexture() ? getColorTexture()->getTextureHandle(0) : nullptr;
    // Only an exact fit is copied: a 300 x 200 framebuffer whose texture was enlarged to 512 x 256
    // yields null.
    if (!handle || handle->getLevelSize() != getSize())
        return nullptr;

    try {
        auto image = make<Yx::Image>(getSize().x, getSize().y);
        const auto binding = keepFramebufferBinding();
        bind();
        glReadPixels(0, 0, getSize().x, getSize().y, GL_RGBA, GL_UNSIGNED_BYTE, image->getImageData());
        return image;
    } catch (const std::bad_alloc&) {
        log(LogLevel::Error, "GLFramebuffer3D::copyColorBuffer: Exception while creating image. Out of memory error?");
        return nullptr;
    }
}

} // namespace Yx3d
