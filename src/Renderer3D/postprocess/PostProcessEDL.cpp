/*
 * Shades the picture in four passes: sharp shading at the view's size, soft shading at a reduced
 * one, a bilateral filter over the soft one, and a merge of both with the source's colour into
 * `output`. Each pass leaves its result in a scratch target that a later one reads, so their order
 * is fixed. The inner scopes end each binding before its target is read.
 */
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
    // The lower limit keeps a very small view from asking for an empty target: 1921 x 1081 gives
    // 960 x 540, and 1 x 1 stays 1 x 1.
    const Vec2i reducedSize(std::max(fullSize.x / LowResFactor, 1), std::max(fullSize.y / LowResFactor, 1));
    {
        const auto bound = m_highTarget.bind(targets, fullSize);
        drawShading(*source, projection, 1, info);
    }
    {
        const auto bound = m_lowTarget.bind(targets, reducedSize);
        // Only the target is smaller here; the depth read is still that of the full-size source.
        drawShading(*source, projection, LowResFactor, info);
    }
    {
        const auto bound = m_bilateralTarget.bind(targets, reducedSize);
        // The filter is a pass with flags of its own, so it is handed this pass's on each call, in
        // case they have changed since the last.
        m_bilateralFilter.setFlags(m_flags);
        m_bilateralFilter.filter(*sourceOf(m_lowTarget.get(), reducedSize), *source, info);
    }
    // Bound last and held until the method returns, so that the merge lands in `output`.
    const BoundRenderTarget bound(targets, output, fullSize);
    drawShadedPicture(*source, *sourceOf(m_highTarget.get(), fullSize), *sourceOf(m_bilateralTarget.get(), reducedSize),
                      info);
    return Result::Ok;
}

void PostProcessEDL::drawShading(const Source& source, const Projection& projection, int reduction, Draw3dInfo& info)
{
    const auto scale = float(reduction);
    // The shader learns of the reduction twice, as a scale and through the size: for a view of
    // 1920 x 1080, a reduction of 2 sends `edlScale` 2 and a viewport of 960 x 540.
    FullScreenDraw(beginDraw(info), m_program)
        .sample("tex_depth", source.depth)
        .set("uv_scale", source.uvScale)
        .set("edlScale", scale)
        .set("viewportSize", Vec2f(info.getViewSize()) / scale)
        .set("strengthFactor", info.getOcclusionStrength())
        .set("z_near", projection.zNear)
        .set("z_far", projection.zFar)
        .set("isOrthographic", float(projection.isOrthographic()))
        .draw();
}

void PostProcessEDL::drawShadedPicture(const Source& source, const Source& sharpShading, const Source& softShading,
                                       Draw3dInfo& info)
{
    // The soft shading has a scale of its own because it was drawn at the reduced size and may
    // fill another share of its texture than the full-size pictures do. The count of textures is
    // set because PostProcessSSAO uses the same shader source with a single one.
    FullScreenDraw(beginDraw(info), m_mergeProgram)
        .sample("texture1", sharpShading.color)
        .sample("texture2", softShading.color)
        .sample("tex_color_dest", source.color)
        .sample("tex_depth_dest", source.depth)
        .set("uv_scale", source.uvScale)
        .set("texture2_uv_scale", softShading.uvScale)
        .set("numberOfTextures", 2)
        .draw();
}

} // namespace Yx3d
