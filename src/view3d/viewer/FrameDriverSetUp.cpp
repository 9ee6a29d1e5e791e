/*
 * Readies a view's GL context for drawing and takes it down again. setUp makes the context
 * current, checks the driver, starts the renderer, builds the render targets and passes, and then
 * gives the renderer its light and fonts; the order matters, as later stages use what earlier ones
 * made. A failure returns before m_targets exists, which tells the destructor that there is
 * nothing to release.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/Light.h"
#include "base/Log.h"
#include "gl/Font.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "gl/Tgx.h"
#include "model/DlgBase.h"
#include "view3d/Strings.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/ScenePasses.h"

namespace Yx3d {
namespace {

String driverText(GLenum name)
{
    return Tgx::getString(name);
}

bool driverCompatibilityWarning()
{
    // This vendor puts the driver's own number into GL_VERSION, so a text search finds it. The
    // vendor test keeps the same digits in another driver's version from raising the warning.
    const String version = driverText(GL_VERSION);
    if (driverText(GL_VENDOR) != "NVIDIA Corporation" || !version.contains("419."))
        return false;
    log(LogLevel::Warning, "oglViewer doSetupView: Compatibility Issue with " + version);
    return true;
}

void addHeadLight(iRender3D& renderer)
{
    const auto light = make<Light2>();
    light->diffuseColor = {1, 1, 1, 1};
    light->ambientColor = {0.3f, 0.3f, 0.3f, 0};
    light->direction = {0, 0, 1};
    renderer.setLighting(true);
    renderer.addLight(light);
    // OpenGL starts with a global ambient light of 0.2, which would add to the 0.3 of the light
    // above.
    renderer.setLightModelAmbient(0, 0, 0);
}

/// The first view of a model makes the fonts; the others find them in its context.
void setUpFonts(iRender3D& renderer, _3ModelContext& context, int dpi)
{
    using enum FontId::Id;
    using Yx::Font;
    const Font monospaced{"Courier New", 18, 900};
    const Font large{"Verdana", Font::pixelsFromPoints(12, dpi)};

    const std::pair<FontId::Id, Font> outlineFonts[] = {
        {Title, {"Century Gothic", 18, 500}}, {Monospaced, monospaced}, {Plain, {"Verdana", 18}}, {Large, large}};
    for (const auto& [id, font] : outlineFonts) {
        // A font is made only when its id is missing, so the dpi of the view that came first
        // decides the sizes for the later ones.
        if (!context.getFont(id))
            context.addFont(id, renderer.create3DFont(font));
    }
    const std::pair<FontId::Id, Font> bitmapFonts[] = {
        {Monospaced, monospaced}, {Plain, {"Verdana", Font::pixelsFromPoints(7, dpi)}}, {Large, large}};
    for (const auto& [id, font] : bitmapFonts) {
        if (!context.get2DFont(id))
            context.add2DFont(id, renderer.create2DFont(font));
    }
    // The current fonts are set on this view's own renderer, so this is needed even when the loops
    // made nothing.
    renderer.set3DFont(context.getFont(Plain));
    renderer.set2DFont(context.get2DFont(Monospaced));
}

} // namespace

OglViewer::FrameDriver::FrameDriver(OglViewer& view, Draw3dInfo& info, std::unique_ptr<Yx::GlContext> context)
    : m_view(view), m_info(info), m_renderer(*info.getRenderer3D()), m_context(std::move(context))
{}

OglViewer::FrameDriver::~FrameDriver()
{
    if (!m_targets)
        return;
    makeCurrent();
    // The passes were given a reference to the targets and so go first.
    m_passes.reset();
    m_targets.reset();
    m_renderer.disableAllLights();
    m_renderer.releaseRenderer();
}

bool OglViewer::FrameDriver::makeCurrent()
{
    return m_context->makeCurrent();
}

Result OglViewer::FrameDriver::setUp()
{
    if (!makeCurrent())
        return Result::ContextFailed;
    log(LogLevel::Info, "OglViewer: OpenGL " + driverText(GL_VERSION) + " running on " + driverText(GL_RENDERER) +
                            " by " + driverText(GL_VENDOR) + ".");
    if (driverCompatibilityWarning())
        Yx::SyncMessageBoxUserInform(loadString(StringId::DriverCompatibilityIssue));
    Tgx::InitTgx(true);
    if (!Tgx::hasVersion(4, 1))
        return Result::ContextFailed;

    GLRender3D::initStaticCapabilities();
    if (!m_renderer.initRenderer(m_info, &m_view))
        return Result::ContextFailed;
    m_targets = std::make_unique<RenderTargets>(m_view, m_info, *m_renderer.getRenderTargetManager());
    m_passes = std::make_unique<ScenePasses>(m_view, m_info, *m_targets);
    // Kept in an atomic, so that other threads can ask for it without a GL context.
    m_view.m_maxTextureSize = Tgx::Texture::maxSize();

    addHeadLight(m_renderer);
    if (const auto context = _3Models::context())
        setUpFonts(m_renderer, *context, m_context->getSurface()->getDpi().y);
    return Result::Ok;
}

} // namespace Yx3d
