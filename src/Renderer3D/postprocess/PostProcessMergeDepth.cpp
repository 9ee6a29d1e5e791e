/*
 * Merges a picture of points with one of objects by depth, into the target that the caller has
 * bound. The three public entry points differ only in the objects' opacity, in where the
 * projection comes from and in whether the points are stretched; all of them end in `draw`. The
 * inputs are told apart by position alone, points first and objects second, so swapping them would
 * turn the noise rule and the opacity on the wrong picture.
 */
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/iRenderedView.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

// Gives nothing without a camera; `draw` then sends 0 for both planes and for the orthographic
// switch.
std::optional<Projection> projectionOf(const Draw3dInfo& info)
{
    const auto camera = info.getCamera();
    if (!camera)
        return {};
    return Projection{camera->getMatProjection(), camera->getZNear(), camera->getZFar()};
}

} // namespace

Result PostProcessMergeDepth::process(const Inputs& inputs, _3RenderTargetHandle*, Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    const auto context = _3Models::context();
    const iRenderedView* view = renderer ? renderer->getView() : nullptr;
    if (!view || !context)
        return Result::Failed;

    const ScanPointSettings settings = view->getScanPointSettings();
    // Only a `clearView` of exactly 1 makes the objects translucent; any other value leaves them
    // opaque. A `tomographFactor` of 0.25 then gives an opacity of 0, 2.125 gives about 0.5 and 4
    // gives about 1.
    return merge(inputs, settings.clearView == 1 ? clearViewAlpha(settings.tomographFactor) : 1, projectionOf(info),
                 info);
}

Result PostProcessMergeDepth::merge(const Inputs& inputs, float objectAlpha,
                                    const std::optional<Projection>& projection, Draw3dInfo& info)
{
    return draw(inputs, objectAlpha, projection, {}, info);
}

Result PostProcessMergeDepth::mergeStretched(const Inputs& inputs, Vec2i sizeOfPoints, Draw3dInfo& info)
{
    return draw(inputs, 1, projectionOf(info), sizeOfPoints, info);
}

Result PostProcessMergeDepth::draw(const Inputs& inputs, float objectAlpha, const std::optional<Projection>& projection,
                                   std::optional<Vec2i> stretchedFrom, Draw3dInfo& info)
{
    // Checked before the indexing below. The other checks also come before the background is
    // drawn, so that a refused merge does not paint over the target.
    if (inputs.size() != 2)
        return Result::Failed;
    const auto points = singleSource({inputs[0]}, info);
    const auto objects = singleSource({inputs[1]}, info);
    if (!points || !objects || !info.getRenderer3D()->isPostProcessingAvailable())
        return Result::Failed;

    // The two ways of reading the points need different shader sources, so each has its own
    // program.
    FullScreenQuadShaderProgram& program = stretchedFrom ? m_stretchingProgram : m_program;
    program.build({"Shader_DepthMerge_FRG", stretchedFrom ? "Shader_ReadInterpolated_FRG" : "Shader_ReadExactly_FRG"});
    iRender3D& renderer = *info.getRenderer3D();
    // A gradient loses nothing by being stretched, so the one behind the points will do.
    const bool keepsBackground = stretchedFrom && renderer.getBackgroundMode() != BackgroundMode::Environment;
    if (!keepsBackground)
        renderer.drawBackground();
    // When the background is kept, it comes from the points' picture, so every pixel of the quad
    // has to land whatever depth the target holds. When it was drawn afresh, `Less` leaves it
    // visible wherever the merged depth is not nearer than the stored one.
    const ScopedDepthMode depthMode(renderer, keepsBackground ? ZBufMode::Always : ZBufMode::Less);
    FullScreenDraw quad(renderer, program);
    if (stretchedFrom)
        quad.sampleLinearly("texPointsColor", points->color);
    else
        quad.sample("texPointsColor", points->color);
    // Points and objects get separate scales. A picture to be stretched fills only `stretchedFrom`
    // pixels of its texture, so its scale is worked out from that size; taking the view's size
    // would read beyond what was drawn.
    quad.sample("texPointsDepth", points->depth)
        .sample("texObjectsColor", objects->color)
        .sample("texObjectsDepth", objects->depth)
        .set("uv_scale", objects->uvScale)
        .set("points_uv_scale", sourceOf(inputs[0], stretchedFrom.value_or(points->size))->uvScale)
        .set("alpha", objectAlpha)
        .set("zNear", projection ? projection->zNear : 0.f)
        .set("zFar", projection ? projection->zFar : 0.f)
        .set("orthographic", projection && projection->isOrthographic() ? 1 : 0)
        .set("noiseAtEye", NoiseAtEye)
        .set("noisePerDistance", NoisePerDistance)
        .draw();
    return Result::Ok;
}

} // namespace Yx3d
