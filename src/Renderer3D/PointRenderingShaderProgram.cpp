/*
 * Sets up the shaders that draw scan points and hands them the camera, view size and point size of
 * a pass. The constructor picks the sources by mode and lays out the vertex buffer.
 * `setInitialUniformParameters` then begins each pass, taking the size from `determinePointSize`,
 * which reads the view's settings and scales them by `getPixelScale`.
 */
#include "Renderer3D/PointRenderingShaderProgram.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/PointGridProgram.h"
#include "Renderer3D/iRenderedView.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"
#include "model/AppInterface.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {

namespace {

std::vector<ShaderSource> loadShaders(PointRenderingMode mode)
{
    // Indexed by the value of PointRenderingMode, so the order must follow that enum; `at` throws
    // for a value outside it.
    constexpr std::array vertexShaders{"Shader_PC1Legacy_VRT", "Shader_RawScan_VRT", "Shader_PC2SingleCloud_VRT",
                                       "Shader_PC2MultiClouds_VRT"};
    std::vector sources{ShaderSource::load(vertexShaders.at(size_t(mode))),
                        ShaderSource::load("Shader_PassThrough_FRG")};
    if (mode != PointRenderingMode::PC2SingleCloud)
        sources.push_back(ShaderSource::load("Shader_PointCommon_VRT"));
    return sources;
}

} // namespace

ScanPointSettings scanPointSettingsOf(const iRender3D& renderer)
{
    // The view comes first, then the model context, asked with a null argument, and plain defaults
    // last.
    if (const iRenderedView* view = renderer.getView())
        return view->getScanPointSettings();
    const auto context = _3Models::context();
    return context ? context->getScanPointSettings(nullptr) : ScanPointSettings();
}

PointRenderingShaderProgram::PointRenderingShaderProgram(RenderingMode mode) : m_renderingMode(mode)
{
    const Tgx::SavedBindings bindings;
    BaseShaderProgram::initShaderProgram(loadShaders(mode), GL_POINTS);
    // Three floats and four colour bytes make 16 bytes, the layout of pc2_RenderPoint; change both
    // together.
    const auto buffer = std::make_shared<Tgx::Buffer>(
        GL_DYNAMIC_DRAW, std::vector<Tgx::Attribute>{{"Position", GL_FLOAT, 3}, {"Color", GL_UNSIGNED_BYTE, 4}});
    setBuffer(buffer).bindBuffer(buffer);
}

// Defined here because the unique_ptr member needs the complete PointGridProgram, which the header
// only declares.
PointRenderingShaderProgram::~PointRenderingShaderProgram() = default;

double PointRenderingShaderProgram::getPixelScale(const iRender3D& renderer)
{
    const iRenderedView* view = renderer.getView();
    if (!view)
        return 1;
    // The two factors multiply: scaling by 0.5 with super sampling by 2 gives 1.
    return (view->shouldScalingBeUsed() ? renderer.getDownsamplingFactor() : 1) *
           (view->shouldSuperSamplingBeUsed() ? renderer.getSuperSamplingFactor() : 1);
}

PointSize PointRenderingShaderProgram::determinePointSize(const iRender3D& renderer)
{
    PointSize size{.physical = float(Yx::theApp()->get(Yx::AppInterface::PhysicalPointSize))};
    if (!renderer.getView())
        return size;

    const ScanPointSettings settings = scanPointSettingsOf(renderer);
    // In physical mode `fixed` stays 0, which lets `physical` count. Otherwise a `pointSize` above
    // 0 wins, and with 0 the application's physical size still applies.
    if (settings.pointSizeMode == PointSizeMode::Physical)
        size.physical = settings.physicalPointSize;
    else
        size.fixed = settings.pointSize;
    const auto scale = float(getPixelScale(renderer));
    // Both sizes grow with the picture, so a point covers the same part of it: 3 fixed pixels
    // become 6 at a scale of 2.
    return {size.physical * scale, size.fixed * scale};
}

void PointRenderingShaderProgram::setInitialUniformParameters(const Draw3dInfo& info)
{
    const auto camera = info.getCamera();
    setUniform("matP", camera ? camera->getMatProjection() : Mat4f());
    setUniform("viewSizeX", float(info.getViewSizeX()));
    // An orthographic view is as wide at any distance; a perspective one is twice the tangent of half its angle wide
    // at a distance of 1.
    const float width = camera ? camera->getWidth(1) : 0;
    const bool orthographic = camera && camera->isOrthographic(), perspective = camera && !orthographic;
    setUniform("orthoRangeX", orthographic ? width : 0.0f);
    // The records of this form are already in eye coordinates, so it gets no model-view matrix. It
    // leaves before the point size and colour cast too.
    if (m_renderingMode == RenderingMode::PC2SingleCloud) {
        setUniform("viewSizeY", float(info.getViewSizeY()));
        return;
    }

    // The tangent of half the angle: a perspective view of 90 degrees is 2 wide at distance 1,
    // which gives 1. Orthographic views and a missing camera also get 1.
    setUniform("viewFOV", perspective ? width / 2 : 1.0f);
    setUniform("matMV", info.getMatrixStack().top());
    setPointSize(determinePointSize(*info.getRenderer3D()));
    setColorCast({});
}

void PointRenderingShaderProgram::setPointSize(PointSize size)
{
    setUniform("physicalPointSize", size.physical).setUniform("fixedPointSize", size.fixed);
}

PointGridProgram& PointRenderingShaderProgram::getGridProgram()
{
    // If the constructor throws, the pointer stays null and the next call tries again.
    if (!m_gridProgram)
        m_gridProgram = std::make_unique<PointGridProgram>();
    return *m_gridProgram;
}

} // namespace Yx3d
