#include "Renderer3D/postprocess/PostProcessMergeDepth.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {

Result PostProcessMergeDepth::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    const auto context = _3Models::context();
    if (!renderer || !renderer->getViewer() || !context)
        return Result::Failed;

    const ScanPointSettings settings = context->getScanPointSettings(renderer->getViewer());
    return merge(inputs, settings.clearView == 1 ? clearViewAlpha(settings.tomographFactor) : 1, info);
}

Result PostProcessMergeDepth::merge(const Inputs& inputs, float objectAlpha, Draw3dInfo& info)
{
    if (inputs.size() != 2)
        return Result::Failed;
    const auto points = singleSource({inputs[0]}, info);
    const auto objects = singleSource({inputs[1]}, info);
    if (!points || !objects || !info.getRenderer3D()->isPostProcessingAvailable())
        return Result::Failed;

    m_program.build({"Shader_DepthMerge_FRG"});
    iRender3D& renderer = *info.getRenderer3D();
    renderer.drawBackground();
    FullScreenDraw(renderer, m_program)
        .sample("texPointsColor", points->color)
        .sample("texPointsDepth", points->depth)
        .sample("texObjectsColor", objects->color)
        .sample("texObjectsDepth", objects->depth)
        .set("uv_scale", objects->uvScale)
        .set("alpha", objectAlpha)
        .draw();
    return Result::Ok;
}

} // namespace Yx3d
