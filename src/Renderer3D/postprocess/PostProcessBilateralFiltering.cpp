/*
 * Runs the blur shader once over a picture, whose colour and depth may come from targets of
 * different sizes.
 */
#include "Renderer3D/postprocess/PostProcessBilateralFiltering.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

Result PostProcessBilateralFiltering::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    if (!source)
        return Result::Failed;
    // Colour and depth share one target here, so both uv scales agree and the spacing is 1.
    filter(*source, *source, info);
    return Result::Ok;
}

void PostProcessBilateralFiltering::filter(const Source& picture, const Source& original, Draw3dInfo& info)
{
    m_program.build({"Shader_BiltrlFiltering_FRG"});
    // The spacing is divided in whole pixels: an original 1920 wide, reduced to 480, gives 4. The
    // picture's width must not be 0.
    FullScreenDraw(beginDraw(info), m_program)
        .sample("tex_depth", original.depth)
        .sample("tex_color", picture.color)
        .set("half_dist", m_halfDist)
        .set("sigma_spatial", m_sigmaSpatial)
        .set("sigma_depth", m_sigmaDepth)
        .set("uv_scale", picture.uvScale)
        .set("depth_uv_scale", original.uvScale)
        .set("texSizeX", float(picture.size.x))
        .set("texSizeY", float(picture.size.y))
        .set("spacing", float(original.size.x / picture.size.x))
        .draw();
}

} // namespace Yx3d
