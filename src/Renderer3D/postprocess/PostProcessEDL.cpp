#include "Renderer3D/postprocess/PostProcessEDL.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

Result PostProcessEDL::apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                             Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    if (!source)
        return Result::Failed;

    m_program.build({"Shader_EDLApply_FRG"});
    m_mergeProgram.build({"Shader_OcclusionMerge_FRG"});
    auto& targets = *info.getRenderer3D()->getRenderTargetManager();
    const Vec2i fullSize = info.getViewSize();
    const Vec2i reducedSize = fullSize / LowResFactor;
    {
        const auto bound = m_highTarget.bind(targets, fullSize);
        drawShading(*source, projection, 1, info);
    }
    {
        const auto bound = m_lowTarget.bind(targets, reducedSize);
        drawShading(*source, projection, LowResFactor, info);
    }
    {
        const auto bound = m_bilateralTarget.bind(targets, reducedSize);
        m_bilateralFilter.setFlags(m_flags);
        m_bilateralFilter.filter(m_lowTarget.get(), source->depth, info);
    }
    const BoundRenderTarget bound(targets, output, fullSize);
    drawShadedPicture(*source, info);
    return Result::Ok;
}

void PostProcessEDL::drawShading(const Source& source, const Projection& projection, int reduction, Draw3dInfo& info)
{
    // The viewport stays the view's, so a reduced target takes only its lower left part: `uv_scale` makes up for that.
    const auto scale = float(reduction);
    FullScreenDraw(beginDraw(info), m_program)
        .sample("tex_depth", source.depth)
        .set("uv_scale", source.uvScale * scale)
        .set("edlScale", scale)
        .set("viewportSize", Vec2f(info.getViewSize()) / scale)
        .set("strengthFactor", info.getOcclusionStrength())
        .set("z_near", projection.zNear)
        .set("z_far", projection.zFar)
        .set("isOrthographic", float(projection.isOrthographic()))
        .draw();
}

void PostProcessEDL::drawShadedPicture(const Source& source, Draw3dInfo& info)
{
    FullScreenDraw(beginDraw(info), m_mergeProgram)
        .sample("texture1", sourceOf(m_highTarget.get(), info)->color)
        .sample("texture2", sourceOf(m_bilateralTarget.get(), info)->color)
        .sample("tex_color_dest", source.color)
        .sample("tex_depth_dest", source.depth)
        .set("uv_scale", source.uvScale)
        .set("numberOfTextures", 2)
        .draw();
}

} // namespace Yx3d
