/*
 * Resamples a picture drawn at a multiple of the view's size, reading its colour and depth.
 * `process` works out the multiple from the renderer's switches and hands it to `resample`, which
 * narrows the input to the part that was drawn and picks one of two shaders by the flag set
 * beforehand. The output handle is ignored, so the caller has to bind the target. Whoever draws
 * the picture must size it with `scaledSize`, since the same rounding finds the used part here.
 */
#include "Renderer3D/postprocess/PostProcessDownsamplingScaling.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

namespace {

constexpr int SmallestKernelFactor = 2;
constexpr int LargestKernelFactor = 4;

} // namespace

Vec2i PostProcessDownsamplingScaling::scaledSize(Vec2i viewSize, double scale)
{
    // Truncates, but keeps one pixel a side: 1001 x 601 at 0.5 gives 500 x 300, and 3 x 1 at 0.25
    // gives 1 x 1.
    return {std::max(1, int(viewSize.x * scale)), std::max(1, int(viewSize.y * scale))};
}

Result PostProcessDownsamplingScaling::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    if (!renderer)
        return Result::Failed;
    const double reduction = renderer->isDownsampling() ? renderer->getDownsamplingFactor() : 1;
    // With both switches on the factors multiply: 0.5 and 2 give 1.
    return resample(inputs, reduction * (renderer->isSuperSampling() ? renderer->getSuperSamplingFactor() : 1), info);
}

Result PostProcessDownsamplingScaling::resample(const Inputs& inputs, double scale, Draw3dInfo& info)
{
    if (!singleSource(inputs, info))
        return Result::Failed;

    // The picture was drawn at a whole number of pixels; stretching any more of the texture would shift it against
    // the objects, by several pixels of the view at a small scale.
    const Source source = *sourceOf(inputs.front(), scaledSize(info.getViewSize(), scale));
    m_isDownscaling ? average(source, scale, info) : interpolate(source, info);
    return Result::Ok;
}

void PostProcessDownsamplingScaling::average(const Source& source, double scale, Draw3dInfo& info)
{
    m_program.build({"Shader_DownsampleScale_FRG"});
    // The shader gets a whole factor, the scale rounded and then clamped: 2.5 gives 3, 1.2 gives 1
    // and so 2, and 6 gives 4.
    FullScreenDraw(beginDraw(info), m_program)
        .sample("texColor", source.color)
        .sample("texDepth", source.depth)
        .set("factor", std::clamp(int(scale + 0.5), SmallestKernelFactor, LargestKernelFactor))
        .set("uv_scale", source.uvScale)
        .draw();
}

void PostProcessDownsamplingScaling::interpolate(const Source& source, Draw3dInfo& info)
{
    m_interpolation.build({"Shader_Rescale_FRG", "Shader_ReadInterpolated_FRG"});
    // Only the colour is asked for linearly: a depth blended across an edge would be a distance at
    // which nothing lies.
    FullScreenDraw(beginDraw(info), m_interpolation)
        .sampleLinearly("texColor", source.color)
        .sample("texDepth", source.depth)
        .set("uv_scale", source.uvScale)
        .draw();
}

} // namespace Yx3d
