/*
 * Checks what a pass is given before it draws, and manages the scratch targets that passes reuse
 * between frames. A failed check gives an empty source, which lets a pass return before beginDraw
 * touches the bound target.
 */
#include "Renderer3D/postprocess/PostProcess.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"

namespace Yx3d {

std::optional<PostProcess::Source> PostProcess::sourceOf(const _3RenderTargetHandle* target, Vec2i pictureSize)
{
    const auto* framebuffer = target ? target->getOffscreenFramebuffer() : nullptr;
    if (!framebuffer || !framebuffer->getColorTexture())
        return {};

    // The picture may fill only part of its target: 960 x 540 in 1920 x 1080 gives a scale of 0.5
    // on both axes.
    const Vec2f texels(framebuffer->getSize()), pixels(pictureSize);
    const Vec2f uvScale(pixels.x / texels.x, pixels.y / texels.y);
    return Source{framebuffer->getColorTexture(), framebuffer->getDepthTexture(), pictureSize, uvScale};
}

std::optional<PostProcess::Source> PostProcess::singleSource(const Inputs& inputs, const Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    if (inputs.size() != 1 || !renderer || !renderer->getRenderTargetManager())
        return {};
    const auto source = sourceOf(inputs.front(), info.getViewSize());
    // sourceOf lets a target without depth through with a null `depth`; here that counts as no
    // source.
    return source && source->depth ? source : std::nullopt;
}

iRender3D& PostProcess::beginDraw(Draw3dInfo& info) const
{
    iRender3D& renderer = *info.getRenderer3D();
    renderer.beginDraw(m_flags);
    return renderer;
}

Result PostProcess3d::process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info)
{
    const auto camera = info.getCamera();
    if (!camera)
        return Result::Failed;
    return apply(inputs, output, {camera->getMatProjection(), camera->getZNear(), camera->getZFar()}, info);
}

ScratchTarget::~ScratchTarget()
{
    if (m_manager)
        m_manager->removeRenderTarget(m_target);
}

BoundRenderTarget ScratchTarget::bind(_3RenderTargetManager& manager, Vec2i size)
{
    // A manager that does not know the target makes a new one. m_manager changes with it, so that
    // the destructor turns to the manager that made the target.
    if (!manager.isRegistered(m_target)) {
        m_target = manager.createRenderTarget(m_name, size, 1, m_hasDepth);
        m_manager = &manager;
    }
    return {manager, m_target, size};
}

} // namespace Yx3d
