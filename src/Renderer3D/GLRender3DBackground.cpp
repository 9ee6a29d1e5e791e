/*
 * Fills the screen behind the scene with one colour, a gradient or a panorama. drawBackground
 * picks the kind and falls back from panorama to gradient when the camera does not suit it. Both
 * ways of drawing build their shader program at first use and draw a full-screen quad under a
 * BackgroundState, which puts the GL switches back afterwards. In selection frames they draw
 * nothing.
 */
#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/iRenderedView.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "gl/Gl.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

using Program = FullScreenQuadShaderProgram;

Program& buildOnce(std::unique_ptr<Program>& program, std::string_view vertexStage, std::string_view fragmentStage)
{
    // The program is stored only after its setup, so an exception there leaves the pointer null
    // and the next call tries again.
    if (!program) {
        auto built = std::make_unique<Program>();
        built->initShaderProgram({ShaderSource::load(vertexStage), ShaderSource::load(fragmentStage)},
                                 GL_TRIANGLE_STRIP);
        program = std::move(built);
    }
    return *program;
}

/// A background leaves the depth alone, and would vanish if it were blended by its alpha of 0.
struct BackgroundState {
    // The members restore the former state when the struct goes out of scope, so it must live
    // until the quad is drawn.
    Tgx::ScopedState<Tgx::DepthTest> depthTest{false};
    Tgx::ScopedState<Tgx::DepthWrite> depthWrites{false};
    Tgx::ScopedState<Tgx::Blending> blending{false};
};

} // namespace

SmartPtr<iRenderCamera> GLRender3D::sceneCamera() const
{
    // Copied once from the atomic, so the pointer tested is also the pointer used.
    if (const iRenderedView* view = m_view)
        return view->getSceneRenderCamera();
    return m_info ? m_info->getCamera() : nullptr;
}

void GLRender3D::drawBackground()
{
    switch (getBackgroundMode()) {
    case BackgroundMode::Environment:
        // An orthographic camera looks the same way at every pixel, so a panorama would shrink to
        // a single colour.
        if (const auto camera = sceneCamera(); camera && !camera->isOrthographic())
            return drawEnvironmentBackground();
        [[fallthrough]];
    case BackgroundMode::Gradient: return drawGradientBackground(getBackgroundTopColor(), getBackgroundBottomColor());
    // The gradient with equal ends, which saves a shader for it.
    case BackgroundMode::Uniform: return drawGradientBackground(getBackgroundTopColor(), getBackgroundTopColor());
    }
}

void GLRender3D::drawGradientBackground(const Vec3f& topColor, const Vec3f& bottomColor)
{
    // In select mode the quad could count as a hit.
    if (isSelectionFrame())
        return;
    const BackgroundState state;
    FullScreenDraw(*this, buildOnce(m_gradientProgram, "Shader_TexturedQuad2D_VRT", "Shader_GradBackground_FRG"))
        .set("colorTop", topColor)
        .set("colorBottom", bottomColor)
        .draw();
}

void GLRender3D::drawEnvironmentBackground()
{
    // The picture is large, so only a view that shows it has it loaded.
    if (!getEnvironmentMapTexture())
        updateEnvironmentMapTexture();
    const auto camera = sceneCamera();
    const auto panorama = getEnvironmentMapTexture();
    // Without a camera or a picture the frame keeps what it was cleared to.
    if (isSelectionFrame() || !camera || !panorama)
        return;
    Mat4f viewRotation = camera->getMatOut();
    // The panorama is infinitely far away: turning the camera moves it, shifting the camera does
    // not. The inverse taken below leads from the screen back to directions in the scene.
    viewRotation.setTranslation({});

    const BackgroundState state;
    FullScreenDraw(
        *this, buildOnce(m_environmentProgram, "Shader_EnvironmentalBckgrnd_VRT", "Shader_EnvironmentalBckgrnd_FRG"))
        .sample("texColor", panorama)
        .set("invMVP", (viewRotation * camera->getPMat()).inverted())
        .draw();
}

SmartPtr<_3Texture> GLRender3D::getEnvironmentMapTexture() const
{
    return m_environmentMapTexture;
}

void GLRender3D::updateEnvironmentMapTexture()
{
    const auto context = _3Models::context();
    // Without a context this drops the picture held so far.
    m_environmentMapTexture = context ? context->getEnvironmentMapTexture() : nullptr;
}

} // namespace Yx3d
