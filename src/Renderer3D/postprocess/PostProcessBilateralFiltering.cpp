#include "Renderer3D/postprocess/PostProcessBilateralFiltering.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

Result PostProcessBilateralFiltering::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    return source ? filter(inputs.front(), source->depth, info) : Result::Failed;
}

Result PostProcessBilateralFiltering::filter(const _3RenderTargetHandle* picture, _3Texture* depth, Draw3dInfo& info)
{
    const auto source = sourceOf(picture, info);
    if (!source || !depth || !info.getRenderer3D())
        return Result::Failed;

    m_program.build({"Shader_BiltrlFiltering_FRG"});
    FullScreenDraw(beginDraw(info), m_program)
        .sample("tex_depth", depth)
        .sample("tex_color", source->color)
        .set("half_dist", m_halfDist)
        .set("sigma_spatial", m_sigmaSpatial)
        .set("sigma_depth", m_sigmaDepth)
        .set("uv_scale", source->uvScale)
        .set("texSizeX", source->size.x)
        .set("texSizeY", source->size.y)
        .draw();
    return Result::Ok;
}

} // namespace Yx3d
