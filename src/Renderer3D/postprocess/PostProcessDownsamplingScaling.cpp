#include "Renderer3D/postprocess/PostProcessDownsamplingScaling.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

namespace {

constexpr int SmallestKernelFactor = 2;
constexpr int LargestKernelFactor = 4;

} // namespace

Result PostProcessDownsamplingScaling::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    if (!source)
        return Result::Failed;

    const iRender3D& renderer = *info.getRenderer3D();
    double scale = renderer.isDownsampling() ? renderer.getDownsamplingFactor() : 1;
    if (renderer.isSuperSampling())
        scale *= renderer.getSuperSamplingFactor();
    const int factor = std::clamp(int(scale + 0.5), SmallestKernelFactor, LargestKernelFactor);

    // The picture was drawn at a whole number of pixels; stretching any more of the texture would shift it against
    // the objects, by several pixels of the view at a small scale.
    const auto drawnPart = [&](int viewSide, float textureSide) {
        return float(std::max(1, int(viewSide * scale))) / textureSide;
    };
    const Vec2f uvScale{drawnPart(info.getViewSizeX(), source->size.x), drawnPart(info.getViewSizeY(), source->size.y)};

    m_program.build({"Shader_DownsampleScale_FRG"});
    FullScreenDraw(beginDraw(info), m_program)
        .sample("texColor", source->color)
        .sample("texDepth", source->depth)
        .set("pixOffset", Vec2f(1 / source->size.x, 1 / source->size.y))
        .set("factor", factor)
        .set("uv_scale", uvScale)
        .set("isDownscaling", m_isDownscaling)
        .draw();
    return Result::Ok;
}

} // namespace Yx3d
