/*
 * Draws textures as rectangles in pixel or model space, puts an offscreen picture on screen,
 * copies the framebuffer into a texture and hands out point programs. The overloads without a
 * source rectangle take the whole texture and draw nothing when it has no pixels. The flat drawing
 * path ends in the 3D one, which binds the texture to stage 0 for the length of one quad and then
 * unbinds it.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/PointRenderingShaderProgram.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/_3RenderTargetManager.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {
namespace {

/// 0 x 0 for a texture without pixels.
Vec2i sizeOf(const _3Texture* texture)
{
    const auto handle = texture ? texture->getTextureHandle(0) : nullptr;
    return handle ? handle->getLevelSize() : Vec2i();
}

std::optional<Rect> allTexelsOf(const _3Texture* texture)
{
    const Vec2i size = sizeOf(texture);
    return size != Vec2i() ? std::optional(Rect{0, 0, size.x, size.y}) : std::nullopt;
}

// The corners go round the outline, as GL_QUADS needs. Positions and texture coordinates both come
// from here, so equal indices belong together.
std::array<Vec2f, 4> cornersOf(Vec2f from, Vec2f to)
{
    return {{from, {to.x, from.y}, to, {from.x, to.y}}};
}

} // namespace

void iRender3D::drawTexturedRect(_3Texture* texture, const Rect& destination, float alpha)
{
    if (const auto source = allTexelsOf(texture))
        drawTexturedRect2d(texture, *source, destination, alpha);
}

void iRender3D::drawTexturedRect(_3Texture* texture, const Yx::DepthRect<float>& destination, float alpha)
{
    if (const auto source = allTexelsOf(texture))
        drawTexturedRect3d(texture, *source, destination, alpha);
}

void iRender3D::copyFramebufferToTexture(_3Texture* texture, Vec2i size)
{
    if (texture)
        copyFramebufferToTexture(texture->getTextureHandle(0).get(), size);
}

void GLRender3D::setTextureEnvMode(int mode)
{
    // The texture environment belongs to the active unit, so unit 0 has to be selected first.
    m_state.setActiveTextureUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void GLRender3D::drawTexturedRect2d(_3Texture* texture, const Rect& source, const Rect& destination, float alpha)
{
    if (!texture)
        return;
    // applyDepthMode treats NoWrite by the depth mask alone and Off by the test alone, so both are
    // applied.
    const ScopedDepthMode noDepthWrites(*this, ZBufMode::NoWrite);
    applyDepthStencilState(ZBufMode::Off);
    const auto& [left, top, right, bottom] = destination;
    // The fields change order here: Rect gives left, top, right, bottom, while DepthRect takes
    // left, right, bottom, top and then the depth.
    drawTexturedRect3d(texture, source, {float(left), float(right), float(bottom), float(top), 0}, alpha);
}

void GLRender3D::drawTexturedRect3d(_3Texture* texture, const Rect& source, const Yx::DepthRect<float>& destination,
                                    float alpha)
{
    if (!texture || !m_info)
        return;
    // Texels become fractions of the whole texture: the source 0, 0, 50, 100 of a 200 x 100
    // texture ends at 0.25 and 1. For a texture without pixels the source itself is the divisor.
    const Rect whole = allTexelsOf(texture).value_or(source);
    const auto texCoord = [&](int x, int y) { return Vec2f(float(x) / whole.width(), float(y) / whole.height()); };
    const auto texCoords = cornersOf(texCoord(source.left, source.top), texCoord(source.right, source.bottom));
    const auto corners = cornersOf({destination.left, destination.top}, {destination.right, destination.bottom});

    const ScopedLighting unlit(*this, false);
    // Modulating with white keeps the colours of the texels and scales just their opacity by
    // alpha. Blending is left to the caller.
    setTextureEnvMode(GL_MODULATE);
    bindTextureStage(0, texture);
    setColor(1, 1, 1, alpha);
    {
        const GlPrimitive quad(GL_QUADS);
        for (size_t i = 0; i < corners.size(); ++i) {
            glTexCoord2fv(texCoords[i].data());
            glVertex3f(corners[i].x, corners[i].y, destination.depth);
        }
    }
    bindTextureStage(0, nullptr);
}

void GLRender3D::drawRenderTargetToScreen(Draw3dInfo& info, _3RenderTargetHandle* target)
{
    // Without a manager or a matching framebuffer the picture stays null, its size is 0 x 0, and
    // the function returns before it changes any state.
    const auto* framebuffer =
        m_renderTargetManager ? dynamicCast<iOffscreenFramebuffer3D>(m_renderTargetManager->getFramebufferOf(target))
                              : nullptr;
    _3Texture* picture = framebuffer ? framebuffer->getColorTexture(0) : nullptr;
    const Vec2f texels(sizeOf(picture)), view(info.getViewSize());
    if (texels.x <= 0 || texels.y <= 0)
        return;

    m_renderTargetManager->releaseCurrent();
    const ScopedDepthMode noDepthTest(*this, ZBufMode::Off);
    // The background comes first, because the panorama needs the same texture stage.
    drawBackground();
    // GL_REPLACE is set after the background, so that the current colour does not tint the
    // picture.
    setTextureEnvMode(GL_REPLACE);
    bindTextureStage(0, picture);
    const PixelSpace pixels(*this);
    // One texel falls on one pixel: a view of 1024 x 512 on a picture of 2048 x 1024 ends at 0.5
    // and 0.5.
    drawTexturedQuad2d(cornersOf({}, view), cornersOf({}, {view.x / texels.x, view.y / texels.y}));
    bindTextureStage(0, nullptr);
}

void GLRender3D::copyFramebufferToTexture(iTextureHandle* handle, Vec2i size)
{
    if (!m_info || !handle)
        return;
    // A zero stands for the view's own extent: {0, 256} in a view of 800 x 600 becomes {800, 256}.
    size = {size.x ? size.x : viewSize().x, size.y ? size.y : viewSize().y};
    const Vec2i room = handle->getLevelSize();
    // glCopyTexSubImage2D cannot enlarge a texture, so one that is too small is left as it was.
    if (room.x < size.x || room.y < size.y || !bindTextureHandle(0, handle))
        return;
    m_state.setActiveTextureUnit(0);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.x, size.y);
}

std::shared_ptr<PointRenderingShaderProgram> GLRender3D::getPointRenderingShaderProgram(PointRenderingMode mode)
{
    // The cast turns a negative mode into a huge number, so one comparison catches both ends of
    // the range.
    if (size_t(mode) >= m_pointPrograms.size())
        mode = PointRenderingMode::PC2MultiClouds;
    // The reference makes the program created below stay in the table, and later calls for the
    // same mode share it.
    auto& program = m_pointPrograms[size_t(mode)];
    if (!program)
        program = std::make_shared<PointRenderingShaderProgram>(mode);
    return program;
}

} // namespace Yx3d
