/*
 * Draws a picture again, coloured by a coordinate coding, with a shader picked by the renderer's
 * current mode. `apply` takes the coding from the view and hands it to `colorize`, which also
 * accepts one from elsewhere. The depth texture and the inverse matrices go to the shader in every
 * mode; each mode then adds its own uniforms before the single draw.
 */
#include "Renderer3D/postprocess/PostProcessCoordColoring.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/iRenderedView.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

namespace Yx3d {

namespace {

Vec2f toUniform(ColorCoding::Range range)
{
    return {float(range.min), float(range.max)};
}

int axisOf(CoordColoringMode mode)
{
    // Not an axis index: 0 to 2 stand for x, y and z, and 3 for all of them at once.
    constexpr int AllAxes = 3;
    switch (mode) {
    case CoordColoringMode::Y: return 1;
    case CoordColoringMode::Z: return 2;
    case CoordColoringMode::Xyz: return AllAxes;
    // Distance and Normal never get here, as colorize handles them before it asks for an axis.
    default: return 0;
    }
}

/// What the colourings by a scaled value have in common.
FullScreenDraw& setScale(FullScreenDraw& draw, const ColorCoding& coding)
{
    return draw.set("referencePoint", coding.referencePoint)
        .set("colormap", float(coding.colormap))
        .set("isDiscreteColors", coding.isDiscreteColors)
        .set("discreteInterval", coding.discreteInterval);
}

} // namespace

Result PostProcessCoordColoring::apply(const Inputs& inputs, _3RenderTargetHandle*, const Projection& projection,
                                       Draw3dInfo& info)
{
    iRenderedView* view = info.getRenderer3D() ? info.getRenderer3D()->getView() : nullptr;
    // getCoding returns a copy made under the colorizer's lock, so an edit on another thread
    // cannot change it during the draw.
    return view ? colorize(inputs, view->getCoordinateColorizer()->getCoding(), projection, info) : Result::Failed;
}

Result PostProcessCoordColoring::colorize(const Inputs& inputs, const ColorCoding& coding, const Projection& projection,
                                          Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    if (!source)
        return Result::Failed;

    iRender3D& renderer = beginDraw(info);
    const CoordColoringMode mode = renderer.getCoordColoringMode();
    // Named rather than a temporary, as the uniforms differ by mode; its textures stay bound until
    // it goes out of scope on return.
    FullScreenDraw draw(renderer, programFor(mode));
    draw.sample("tex_depth", source->depth)
        .sample("tex_color", source->color)
        .set("uv_scale", source->uvScale)
        .set("isSupersamplingActive", renderer.isSuperSampling())
        .set("invP", projection.matrix.inverted())
        .set("invV", info.getMatrixStack().top().inverted())
        .set("referencePose", coding.referencePose)
        .set("isBlendPointColors", coding.isBlendPointColors);

    if (mode == CoordColoringMode::Normal) {
        draw.set("viewportSize", Vec2f(info.getViewSize()));
    } else if (mode == CoordColoringMode::Distance) {
        setScale(draw, coding)
            .set("z_near_far", Vec2f(projection.zNear, projection.zFar))
            .set("dMinMax", toUniform(coding.distance))
            .set("isOrtho", projection.isOrthographic())
            .set("isFromRefPoint", !coding.isFromCamera);
    } else {
        setScale(draw, coding)
            .set("axis", axisOf(mode))
            .set("xMinMax", toUniform(coding.x))
            .set("yMinMax", toUniform(coding.y))
            .set("zMinMax", toUniform(coding.z));
    }
    draw.draw();
    return Result::Ok;
}

FullScreenQuadShaderProgram& PostProcessCoordColoring::programFor(CoordColoringMode mode)
{
    // The explicit `auto&` matters: a plain `auto` would return a copy of the program instead of
    // the member.
    const auto built = [](FullScreenQuadShaderProgram & program, std::string_view shader) -> auto&
    {
        program.build({shader, "Shader_CoordColoringCommon_FRG", "Shader_Colormap_FRG"});
        return program;
    };
    // Each shader has a program object of its own, so a change of mode does not build one program
    // from another's sources.
    switch (mode) {
    case CoordColoringMode::Distance: return built(m_depthProgram, "Shader_CoordColoringDepth_FRG");
    case CoordColoringMode::Normal: return built(m_normalProgram, "Shader_CoordColoringNormal_FRG");
    default: return built(m_program, "Shader_CoordColoringXYZ_FRG");
    }
}

} // namespace Yx3d
