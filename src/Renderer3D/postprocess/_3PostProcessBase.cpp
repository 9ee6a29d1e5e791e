/*
 * Ties a picture effect to the scene traversal: the prepare step follows the view's size, `draw3d`
 * calls `preRender` before the children and `draw3dDone` calls `postRender` after them. The scene
 * texture is made at the first copy of the viewport and resized from then on when the view's size
 * changes. Since a texture may be larger than the view, reading one goes through `usedPartOf`.
 */
#include "Renderer3D/postprocess/_3PostProcessBase.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/iFrameBuffer3D.h"
#include "Renderer3D/iTextureManager.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

_3PostProcessBase::_3PostProcessBase() = default;
_3PostProcessBase::~_3PostProcessBase() = default;

int _3PostProcessBase::draw3dPrepare(Draw3dInfo& info)
{
    handleResize(info);
    return Visit::Continue;
}

int _3PostProcessBase::draw3d(Draw3dInfo& info)
{
    if (m_enabled)
        preRender(info);
    // Visibility decides only about the children: a hidden node that is enabled has still run its
    // `preRender`.
    return getVisibleFlg() ? Visit::Continue : Visit::SkipChildren;
}

int _3PostProcessBase::draw3dDone(Draw3dInfo& info)
{
    if (m_enabled)
        postRender(info);
    return Visit::Continue;
}

void _3PostProcessBase::handleResize(Draw3dInfo& info)
{
    const Vec2i size = info.getViewSize();
    // The new size is stored before `resize` runs, and the old one is compared, so an unchanged
    // size costs nothing.
    if (std::exchange(m_viewSize, size) != size)
        resize(size);
}

void _3PostProcessBase::resize(Vec2i viewSize)
{
    // There is nothing to resize before the first copy, which creates the texture at the size of
    // that moment.
    if (m_sceneTexture)
        iOffscreenFramebuffer3D::resizeFbTexture(*m_sceneTexture, viewSize);
}

void _3PostProcessBase::copyViewportToSceneTexture(Draw3dInfo& info)
{
    if (!m_sceneTexture)
        m_sceneTexture = iOffscreenFramebuffer3D::createFbTexture(info.getViewSize());
    // Repeated here because a copy may be asked for without `draw3dPrepare` having seen the
    // current size.
    handleResize(info);
    // Whatever is bound for drawing is also bound for reading.
    info.getRenderer3D()->copyFramebufferToTexture(m_sceneTexture.get());
}

Vec2f _3PostProcessBase::usedPartOf(_3Texture& texture, const Draw3dInfo& info)
{
    const Vec2f view(info.getViewSize());
    const Vec2f size(texture.getTextureHandle(0)->getLevelSize());
    // A view of 800 x 600 in a texture of 1024 x 1024 gives about 0.78 x 0.59. The cap at 1 keeps
    // a texture smaller than the view from being read past its edge.
    return {std::min(view.x / size.x, 1.0f), std::min(view.y / size.y, 1.0f)};
}

void _3PostProcessBase::drawViewportQuad(Draw3dInfo& info, _3Texture& texture, uint32_t blendMode)
{
    iRender3D* renderer = info.getRenderer3D();
    // The handle is tested here because `usedPartOf` uses it unchecked.
    if (!renderer || !texture.getTextureHandle(0))
        return;

    // Goes round from the origin: (0, 0), (x, 0), (x, y), (0, y). Positions and texture
    // coordinates use the same order, which is what pairs them up.
    const auto cornersUpTo = [](Vec2f end) { return std::array<Vec2f, 4>{{{0, 0}, {end.x, 0}, end, {0, end.y}}}; };
    renderer->setBlending(blendMode);
    renderer->bindTextureStage(0, &texture);
    const PixelSpace pixels(*renderer);
    renderer->drawTexturedQuad2d(cornersUpTo(Vec2f(info.getViewSize())), cornersUpTo(usedPartOf(texture, info)));
}

} // namespace Yx3d
