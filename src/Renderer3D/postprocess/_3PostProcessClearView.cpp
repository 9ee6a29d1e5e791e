/*
 * Composes the clear view before the node's children are drawn. It draws the background and the
 * blended opaque objects into an offscreen target, copies the current viewport to the scene
 * texture, and merges the two over the view with a shader. The offscreen target is kept by the
 * renderer and reused in later frames.
 */
#include "Renderer3D/postprocess/_3PostProcessClearView.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/iRenderedView.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {

void _3PostProcessClearView::preRender(Draw3dInfo& info)
{
    // Without a visibility manager the points count as shown.
    if (const auto visibility = info.getVisibilityManager(); visibility && !visibility->renderScanPoints())
        return;
    const auto context = _3Models::context();
    iRender3D* renderer = info.getRenderer3D();
    iRenderedView* view = renderer ? renderer->getView() : nullptr;
    if (!context || !view || !renderer->isClearViewPostProcessAvailable() || renderer->isSelectionFrame())
        return;

    const ScanPointSettings settings = view->getScanPointSettings();
    // The effect is left out unless the frame is an idle one or the view renders a single point
    // cloud.
    const bool isWorthComposing = info.getIdleDraw() > 0 || view->getPc2SinglePointCloudRendering();
    if (settings.clearView == 0 || !isWorthComposing)
        return;

    const ScopedAttribs attribs(*renderer);
    _3Texture* background =
        drawBackgroundTexture(info, PostProcessMergeDepth::clearViewAlpha(settings.tomographFactor));
    if (!background)
        return;
    // The copy takes whatever is bound for drawing, so it has to wait until
    // `drawBackgroundTexture` has returned and its binding has ended. It must also precede the
    // merge, which draws over the picture being copied.
    copyViewportToSceneTexture(info);
    drawScene(info, *background);
}

_3Texture* _3PostProcessClearView::drawBackgroundTexture(Draw3dInfo& info, float objectAlpha)
{
    iRender3D& renderer = *info.getRenderer3D();
    _3RenderTargetManager* targets = renderer.getRenderTargetManager();
    if (!targets)
        return nullptr;
    // Created on first use only; later frames find the handle in the renderer, and the binding
    // below is given the view's current size.
    if (!renderer.getRenderTargetHandle())
        renderer.setRenderTargetHandle(targets->createRenderTarget("Background", info.getViewSize(), 1, false));

    _3RenderTargetHandle* target = renderer.getRenderTargetHandle();
    const BoundRenderTarget bound(*targets, target, info.getViewSize());
    // The order counts: the clear would wipe anything drawn earlier, and the objects are blended
    // with the background, which must already be there.
    renderer.beginDraw(DrawFlag::Clear);
    renderer.drawBackground();
    renderer.getView()->blendOpaqueGeometryColorBuffer(objectAlpha);

    const auto* framebuffer = target->getOffscreenFramebuffer();
    // Null, here as above, makes `preRender` stop before it copies or merges anything.
    return framebuffer ? framebuffer->getColorTexture() : nullptr;
}

void _3PostProcessClearView::drawScene(Draw3dInfo& info, _3Texture& background)
{
    m_program.build({"Shader_ClearViewMerge_FRG"});
    // The quad has to cover the whole view, whatever depths the scene has left there.
    const Tgx::ScopedState<Tgx::DepthTest> depthTest(false);
    // Each texture has its own scale because their sizes may differ: an 800 pixel wide view fills
    // half of a 1600 pixel wide texture but all of an 800 pixel one.
    FullScreenDraw(*info.getRenderer3D(), m_program)
        .sample("BGTexture", &background)
        .sample("FullTexture", getColorResult())
        .set("bg_scale", usedPartOf(background, info))
        .set("fulltex_scale", usedPartOf(*getColorResult(), info))
        .draw();
}

} // namespace Yx3d
