// The view's geometry, its settings and its effect switches.

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/RenderThread.h"

namespace Yx3d {
namespace {

int smallerSideOf(Vec2i size)
{
    return std::min(size.x, size.y);
}

} // namespace

void OglViewer::setViewSize(Vec2i size)
{
    // The view keeps the size itself, so it is known even while there is no draw info.
    m_viewSize = size;
    if (const auto info = m_drawInfo.load())
        info->setViewSize(size);
}

void OglViewer::onSize(int width, int height, bool redraw)
{
    // A size with an empty side is ignored, and the last valid one stays in force.
    if (width <= 0 || height <= 0 || !getDraw3dInfo())
        return;
    setViewSize({width, height});
    // The frame under way was begun with the old size, so it is cut short and the picture marked
    // as out of date.
    if (redraw) {
        abortRender();
        m_renderThread->markFrameDirty();
    }
    // The grabber and the overlays depend on the size, so they follow `setViewSize`. A grabber is
    // rebuilt here only if there was one.
    if (getScreenGrabber())
        createScreenGrabber();
    if (m_overlays.load())
        updateOverlayPositions();
    if (const auto root = m_sceneRoot.load())
        root->requestUpdateEnvironment(redraw);
}

// Takes the first camera it finds: the one given, the one the draw info is drawing with, then that
// of the main scene. During a frame of another camera, a conversion without an argument therefore
// fits the picture being drawn.
SmartPtr<Camera> OglViewer::cameraForConversion(Camera* given) const
{
    if (given)
        return given;
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    const auto drawing = info ? cameraOf(*info) : nullptr;
    return drawing ? drawing : getSceneCamera();
}

Vec3f OglViewer::fromWorldToClipSpace(const Vec3f& point, Camera* camera) const
{
    const auto used = cameraForConversion(camera);
    // Without a camera the result is a default-built vector, which a caller cannot tell from a
    // converted point.
    return used ? used->fromWorldToClipSpace(point, getViewSizeX(), getViewSizeY()) : Vec3f();
}

Vec3f OglViewer::fromCameraToClipSpace(const Vec3f& point, Camera* camera) const
{
    const auto used = cameraForConversion(camera);
    return used ? used->fromCameraToClipSpace(point, getViewSizeX(), getViewSizeY()) : Vec3f();
}

// Writes both results even without a camera, then from a default-built ray. The direction comes
// before the origin in the parameters.
void OglViewer::fromViewportToWorldSpace(Vec3f& direction, Vec3f& origin, Vec2i pixel) const
{
    const auto camera = cameraForConversion(nullptr);
    const auto ray = camera ? camera->getRayFromViewportCoord(pixel, getViewSizeX(), getViewSizeY()) : Ray<float>();
    direction = ray.direction;
    origin = ray.origin;
}

float OglViewer::relevanceInView(float distance, float size) const
{
    const auto camera = getSceneCamera();
    // Size and distance change places in this call. Without a camera the answer is 1, so nothing
    // is held to be irrelevant.
    return camera ? float(camera->getWindowPartX(size, distance)) : 1;
}

Yx::ViewerRole OglViewer::getViewerRole() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    // Without draw info the view counts as a main view, and a role set in that time is not kept.
    return info ? info->getViewerRole() : Yx::ViewerRole::Main;
}

void OglViewer::setViewerRole(Yx::ViewerRole role)
{
    if (const auto info = m_drawInfo.load())
        info->setViewerRole(role);
}

Yx::ViewerType OglViewer::getViewerType() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    return info ? info->getViewerType() : Yx::ViewerType::Spatial;
}

void OglViewer::setViewerType(Yx::ViewerType type)
{
    if (const auto info = m_drawInfo.load())
        info->setViewerType(type);
}

bool OglViewer::getCorrespondenceViewFlg() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    return info && info->getCorrespondenceViewFlg();
}

void OglViewer::setCorrespondenceViewFlg(bool on)
{
    if (const auto info = m_drawInfo.load())
        info->setCorrespondenceViewFlg(on);
}

bool OglViewer::isBackFaceCullingEnabled() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer && renderer->isBackFaceCulling();
}

void OglViewer::setStereoscopicEyeSeparation(double distance)
{
    constexpr double MaxEyeSeparation = 0.5;
    // A value out of range is ignored, not clamped: 0.5 is taken, while 0 and 0.6 leave the former
    // distance as it was.
    if (distance > 0 && distance <= MaxEyeSeparation)
        m_eyeSeparation = distance;
}

bool OglViewer::isStereoAvailableAndActive() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    // Stereo needs the switch, the renderer's support and a perspective camera, and is off during
    // a web export.
    return m_stereoscopic && info && !info->getWebExportMode() && info->getRenderer3D()->isStereoAvailable() &&
           isA<PerspCamera>(getSceneCamera());
}

void OglViewer::setAlphaValueOfNavigationCirle(float alpha)
{
    // Here a value out of range is moved to the nearer bound, so -0.2 becomes 0.
    m_circleAlpha = std::clamp(alpha, 0.0f, MAX_ALPHA_VALUE_FOR_NAVIGATION_CIRCLE);
}

int OglViewer::pixelsOf(int side, float share) const
{
    // Fractions are cut off: a side of 1081 with a share of 0.25 gives 270.25 and so 270. The -1
    // stands for a view without draw info, so callers must not take it for a length.
    return getDraw3dInfo() ? int(side * share) : -1;
}

int OglViewer::getNavigationBorderRadius() const
{
    // Measured on the smaller side, so views of 1920 x 1080 and 1080 x 1920 get the same radius.
    return pixelsOf(smallerSideOf(getViewSize()), m_circleInnerRadius);
}

int OglViewer::getRollSensitiveAreaRadius() const
{
    return pixelsOf(smallerSideOf(getViewSize()), m_circleOuterRadius);
}

int OglViewer::getRollSensitiveAreaWidth() const
{
    return pixelsOf(getViewSizeX(), 0.08f);
}

int OglViewer::getRollSensitiveAreaHeight() const
{
    return pixelsOf(getViewSizeY(), 0.25f);
}

void OglViewer::drawRollIndicatorOverlay(bool showBars, bool showDisc, bool barsAtBorder)
{
    const RollIndicator previous = m_rollIndicator;
    m_rollIndicator = {showBars, showDisc, barsAtBorder};
    // A change of `barsAtBorder` alone is stored but asks for no redraw; it shows with the next
    // frame drawn for another reason.
    if (showBars != previous.showBars || showDisc != previous.showDisc)
        update(true);
}

bool OglViewer::getDrawRollIndicatorFlg() const
{
    const RollIndicator roll = m_rollIndicator;
    return roll.showBars || roll.showDisc;
}

void OglViewer::setDisplayRotationPoint(bool show, bool update)
{
    // The exchange stores the new value and yields the old one, so only a real change redraws. The
    // parameter hides the method of the same name, hence `this->`.
    if (m_displayRotationPoint.exchange(show) != show && update)
        this->update(true);
}

void OglViewer::setRotationPointManually(const Vec3f& point)
{
    const auto camera = getSceneCamera();
    if (!camera)
        return;
    camera->setRotCenter(point);

    const auto host = Yx::BaseViewer::getViewer(this);
    const auto handler = host ? host->getNavigationHandler() : nullptr;
    // The mode is switched only if the view has a host whose smart handler is not active. The new
    // centre is set and drawn in either case.
    if (host && !(handler && handler->isSmartHandlerActive())) {
        Yx::theApp()->navigation().set(Yx::NavigationSettings::RotationCenterMode, Yx::NavigationSettings::SetByHand);
        Yx::UIDispatcher::run("View3d:Examine");
    }
    update(true);
}

void OglViewer::setEnableEffect(ShaderEffect effect, bool enable)
{
    iRender3D* renderer = getRenderer3D();
    if (!renderer)
        return;
    // Without post-processing a request to enable is treated as one to disable, so the cases below
    // can switch an effect off although `enable` is true.
    const bool on = enable && renderer->isPostProcessingAvailable();
    // Changes the scan point settings of this view only, and does nothing while there is no models
    // context.
    const auto setClearView = [this](bool on) {
        if (const auto context = _3Models::context()) {
            context->changeScanPointSettings(
                this, [on](ScanPointSettings& settings) { settings.clearView = settings.clearViewOn = on; });
        }
    };

    switch (effect) {
    // Gap filling and clear view exclude each other. Switching either on switches the other off,
    // but switching one off does not bring the other back.
    case ShaderEffect::GapFilling:
        renderer->setGapFilling(on);
        if (on)
            setClearView(false);
        break;
    case ShaderEffect::ClearView:
        if (on)
            renderer->setGapFilling(false);
        setClearView(on);
        break;
    case ShaderEffect::SuperSampling: renderer->setSuperSampling(on); break;
    // This effect and occlusion have modes, not a plain switch. Here they can only be turned off;
    // enabling changes nothing, because the mode comes from its own setter.
    case ShaderEffect::CoordColoring:
        if (!on)
            renderer->setCoordColoringMode(CoordColoringMode::Off);
        break;
    case ShaderEffect::Occlusion:
        if (!on)
            renderer->setOcclusionMode(OcclusionMode::Off);
        break;
    }
    // Sent after each request that finds a renderer, even if no setting has changed.
    Yx::theApp()->viewSettingsChanged();
}

OcclusionMode OglViewer::getOcclusionPostProcessingMode() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer ? renderer->getOcclusionMode() : OcclusionMode::Off;
}

void OglViewer::setOcclusionPostProcessingMode(OcclusionMode mode)
{
    if (iRender3D* renderer = getRenderer3D())
        renderer->setOcclusionMode(mode);
}

CoordColoringMode OglViewer::getCoordColoringPostProcessingMode() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer ? renderer->getCoordColoringMode() : CoordColoringMode::Off;
}

void OglViewer::setCoordColoringPostProcessingMode(CoordColoringMode mode)
{
    if (iRender3D* renderer = getRenderer3D())
        renderer->setCoordColoringMode(mode);
}

bool OglViewer::getGapFillingPostProcessingEnabled() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer && renderer->isGapFilling();
}

void OglViewer::setGapFillingPostProcessingEnabled(bool enabled)
{
    if (iRender3D* renderer = getRenderer3D())
        renderer->setGapFilling(enabled);
}

SmartPtr<CoordinateColorizer> OglViewer::getCoordinateColorizer()
{
    // Made on first use; later calls return the same one until `setCoordinateColorizer` replaces
    // it.
    if (auto existing = m_colorizer.load())
        return existing;
    const auto colorizer = make<CoordinateColorizer>();
    colorizer->initDefaultFromScene(*this, true);
    // Two threads can both get this far and build one. The colorizer is initialised before it is
    // offered, and the result of `setIfEmpty` is returned instead of the local one, so both
    // callers end up with the one that is kept.
    return m_colorizer.setIfEmpty(colorizer);
}

void OglViewer::setCoordinateColorizer(CoordinateColorizer* colorizer)
{
    m_colorizer = colorizer;
}

ScanPointSettings OglViewer::getScanPointSettings() const
{
    const auto context = _3Models::context();
    return context ? context->getScanPointSettings(this) : ScanPointSettings();
}

bool OglViewer::shouldGapFillingBeUsed() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    const auto context = _3Models::context();
    // These checks come before everything else, so even the end of clear view cannot bring in a
    // gap filler that is not available.
    if (!info || !context || !info->getRenderer3D()->isGapfillerAvailable())
        return false;
    const iRender3D& renderer = *info->getRenderer3D();
    const ScanPointSettings settings = context->getScanPointSettings(this);
    const bool wanted = renderer.isGapFilling() && renderer.isGapFillingAllowed() && settings.clearView == 0;
    // With a point budget, filling waits for the idle frames: at idle draw 0 the answer is no, at
    // 1 it is yes. Without a budget it is used from the first frame.
    const bool affordable = info->getIdleDraw() > 0 || !settings.pointBudgetEnabled;
    // True while clear view was active before and no longer is. It then overrides both the user's
    // switch and the cost.
    const bool clearViewHasEnded = m_clearViewWasActive && !m_clearViewActive;
    return (wanted && affordable) || clearViewHasEnded;
}

bool OglViewer::shouldScalingBeUsed() const
{
    const iRender3D* renderer = getRenderer3D();
    // Downsampling is left out while the view renders offscreen.
    return renderer && renderer->isOffscreenCapabilityAvailable() && renderer->isDownsampling() &&
           !isOffscreenRenderingEnabled();
}

bool OglViewer::shouldSuperSamplingBeUsed() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer && renderer->isSuperSamplingAvailable() && renderer->isSuperSampling();
}

} // namespace Yx3d
