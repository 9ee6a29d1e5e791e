#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

namespace Yx {
class Image;
}

namespace Yx3d {

class _3Texture;

/// What a render target draws into. Render thread.
class iFrameBuffer3D : public BaseNode {
    KW_CLASS(iFrameBuffer3D, BaseNode)
public:
    /// Off-screen: its attachments make a complete framebuffer. On-screen: the window has stereo buffers.
    virtual bool isValid() = 0;
    /// Draws and reads here from now on. The viewport stays as it is.
    virtual void bind() = 0;
    /// Returns to the window's back buffer.
    virtual void unbind() = 0;
    /// A new framebuffer of the same kind, without attachments.
    virtual SmartPtr<iFrameBuffer3D> createCompatible(Vec2i size) const = 0;

    Vec2i getSize() const { return m_size; }

protected:
    explicit iFrameBuffer3D(Vec2i size) : m_size(size) {}

private:
    const Vec2i m_size;
};

/// A buffer of the window.
class iOnScreenFramebuffer3D : public iFrameBuffer3D {
    KW_CLASS(iOnScreenFramebuffer3D, iFrameBuffer3D)
protected:
    using iFrameBuffer3D::iFrameBuffer3D;
};

/// Draws into textures. A change of attachments takes effect at the next `bind`; null detaches.
class iOffscreenFramebuffer3D : public iFrameBuffer3D {
    KW_CLASS(iOffscreenFramebuffer3D, iFrameBuffer3D)
public:
    static constexpr int MaxColorTextures = 4;

    enum class Content { Color, Depth, DepthAndStencil };

    /// A blank texture that can be attached, of at least that size.
    static SmartPtr<_3Texture> createFbTexture(Vec2i size, Content content = Content::Color);
    /// Gives such a texture another size, and with it blank pixels.
    static void resizeFbTexture(_3Texture& texture, Vec2i size);

    virtual void attachColorTexture(int index, _3Texture* texture) = 0;
    virtual void attachDepthTexture(_3Texture* texture) = 0;
    virtual void attachStencilTexture(_3Texture* texture) = 0;
    virtual _3Texture* getColorTexture(int index = 0) const = 0;
    virtual _3Texture* getDepthTexture() const = 0;
    virtual _3Texture* getStencilTexture() const = 0;

    /// Depth, and stencil when it has bits, in buffers that cannot be sampled; in place of the textures.
    virtual void createDepthStencilBuffers(int depthBits, int stencilBits) = 0;
    virtual void deleteDepthBuffer() = 0;
    virtual void deleteStencilBuffer() = 0;

    /// A new image of colour texture 0. Null when that is missing or of another size, or memory runs out.
    virtual SmartPtr<Yx::Image> copyColorBuffer() = 0;

protected:
    using iFrameBuffer3D::iFrameBuffer3D;
};

} // namespace Yx3d
