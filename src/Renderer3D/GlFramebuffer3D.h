#pragma once

#include "Renderer3D/iFrameBuffer3D.h"
#include "gl/GlName.h"

#include <array>
#include <memory>

namespace Yx3d {

class GlOnScreenFramebuffer3D : public iOnScreenFramebuffer3D {
    KW_CLASS(GlOnScreenFramebuffer3D, iOnScreenFramebuffer3D)
public:
    /// `drawBuffer` is GL_BACK, GL_BACK_LEFT or GL_BACK_RIGHT.
    GlOnScreenFramebuffer3D(Vec2i size, unsigned drawBuffer) : Base(size), m_drawBuffer(drawBuffer) {}

    bool isValid() override;
    void bind() override;
    void unbind() override;
    SmartPtr<iFrameBuffer3D> createCompatible(Vec2i size) const override;

private:
    const unsigned m_drawBuffer;
};

/// A framebuffer object. It works in whichever context binds it, and may be released on any thread.
class GlOffScreenFramebuffer3D : public iOffscreenFramebuffer3D {
    KW_CLASS(GlOffScreenFramebuffer3D, iOffscreenFramebuffer3D)
public:
    /// Reads the driver's limits; needs a context.
    static void oneTimeInit();
    /// 0 when the driver has no framebuffer objects.
    static int getMaxColorAttachments() { return s_maxColorAttachments; }

    explicit GlOffScreenFramebuffer3D(Vec2i size);
    ~GlOffScreenFramebuffer3D() override;

    bool isValid() override;
    void bind() override;
    void unbind() override;
    SmartPtr<iFrameBuffer3D> createCompatible(Vec2i size) const override;

    void attachColorTexture(int index, _3Texture* texture) override;
    void attachDepthTexture(_3Texture* texture) override;
    void attachStencilTexture(_3Texture* texture) override;
    _3Texture* getColorTexture(int index = 0) const override;
    _3Texture* getDepthTexture() const override { return m_depth.texture; }
    _3Texture* getStencilTexture() const override { return m_stencil.texture; }

    void createDepthStencilBuffers(int depthBits, int stencilBits) override;
    void deleteDepthBuffer() override { m_depth.renderbuffer.reset(); }
    void deleteStencilBuffer() override { m_stencil.renderbuffer.reset(); }

    SmartPtr<Yx::Image> copyColorBuffer() override;

private:
    /// A texture, a renderbuffer or nothing.
    struct Attachment {
        SmartPtr<_3Texture> texture;
        std::shared_ptr<Tgx::SharedName> renderbuffer;

        void attachAt(unsigned point) const;
    };

    static inline std::atomic<int> s_maxColorAttachments = 0;

    Tgx::PerContextName m_framebufferName;
    std::array<Attachment, MaxColorTextures> m_colors;
    Attachment m_depth, m_stencil;
};

} // namespace Yx3d
