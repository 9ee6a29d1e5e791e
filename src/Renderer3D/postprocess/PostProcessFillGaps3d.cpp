/*
 * Fills holes with a filter split by axis: each round goes along the rows into a scratch target,
 * then along the columns from there into `output`. The first round starts from the input and each
 * later one from the result so far, so that the filling can spread. The column step binds nothing,
 * which is why `output` must already be bound when `apply` is called.
 */
#include "Renderer3D/postprocess/PostProcessFillGaps3d.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/iRenderedView.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "model/AppInterface.h"

namespace Yx3d {

namespace {

float physicalPointRadius()
{
    const auto app = Yx::theApp();
    // The setting is halved to get a radius; without an application the radius is 0.
    return app ? float(app->get(Yx::AppInterface::GapFillPointSize) / 2) : 0;
}

float viewWidth(const iRender3D& renderer)
{
    constexpr float WidthWithoutView = 1000;
    const iRenderedView* view = renderer.getView();
    return view ? float(view->getViewSize().x) : WidthWithoutView;
}

} // namespace

Result PostProcessFillGaps3d::apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                                    Draw3dInfo& info)
{
    const auto input = singleSource(inputs, info);
    // Wraps `output` as something to read, and fails before anything is drawn if it cannot be.
    const auto result = singleSource({output}, info);
    if (!input || !result)
        return Result::Failed;

    m_program.build({"Shader_GapFilling_FRG"});
    auto& targets = *info.getRenderer3D()->getRenderTargetManager();
    for (int i = 0; i < Iterations; ++i) {
        {
            const auto bound = m_pingPongTarget.bind(targets, info.getViewSize());
            // Round 0 reads the input, rounds 1 to 4 read `output`. Going through the scratch
            // target keeps a step from reading the picture it is writing.
            fillAlong(Rows, i == 0 ? *input : *result, projection, info);
        }
        fillAlong(Columns, *sourceOf(m_pingPongTarget.get(), input->size), projection, info);
    }
    return Result::Ok;
}

void PostProcessFillGaps3d::fillAlong(Axis axis, const Source& source, const Projection& projection, Draw3dInfo& info)
{
    Vec2f step;
    // One pixel as a share of the picture's side: a source of 1000 x 500 gives 0.001 in x for
    // `Rows` and 0.002 in y for `Columns`.
    step[axis] = 1 / float(source.size[axis]);

    iRender3D& renderer = beginDraw(info);
    // `viewFOV` follows the axis being filled, while `viewSize` is the view's width for both.
    // `orthoRangeX` is the full visible width, twice the half extent, and 0 for a perspective
    // projection.
    FullScreenDraw(renderer, m_program)
        .sample("texColor", source.color)
        .sample("texDepth", source.depth)
        .set("uv_scale", source.uvScale)
        .set("pixOffset", step)
        .set("physicalRadius", physicalPointRadius())
        .set("viewSize", viewWidth(renderer))
        .set("viewFOV", projection.halfExtent()[axis])
        .set("orthoRangeX", projection.isOrthographic() ? 2 * projection.halfExtent().x : 0.0f)
        .set("zNear", projection.zNear)
        .set("zFar", projection.zFar)
        .draw();
}

} // namespace Yx3d
