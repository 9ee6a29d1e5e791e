/*
 * Passes a view's mouse events, timer ticks and draw calls on to its overlays. On a click or a
 * move the overlays first change their own states, then one check asks the view for a redraw and
 * clears their flags. A move may also start fades, which the timer carries on until none is left.
 * The OglViewer methods create the manager on first use, feed it the view size and draw the
 * overlays from a snapshot of the list.
 */
#include "view3d/viewer/overlay/OverlayImagesManager.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "base/OnScopeExit.h"
#include "view3d/camera/Camera.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

// The alpha follows the clock, so this sets only how finely a fade is stepped: 1.5 s take about 8
// ticks.
constexpr double FadeStepSeconds = 0.2;

} // namespace

OverlayImagesManager::OverlayImagesManager(OglViewer& view) : m_view(view), m_timer([this] { runTimerUpdate(); }) {}

void OverlayImagesManager::addOverlay(SmartPtr<OverlayImage> overlay, Vec2i windowSize)
{
    m_windowSize = windowSize;
    if (!overlay)
        return;
    // Placed before it joins the list, since the render thread may draw it as soon as it is there.
    overlay->updatePosition(windowSize);
    Overlays overlays = getOverlays();
    overlays.push_back(std::move(overlay));
    m_overlays = std::move(overlays);
}

void OverlayImagesManager::updatePositions(Vec2i windowSize)
{
    m_windowSize = windowSize;
    for (const auto& overlay : getOverlays())
        overlay->updatePosition(windowSize);
}

bool OverlayImagesManager::onLButtonDown(unsigned flags, Vec2i pixel)
{
    // In a window 600 high, a pixel y of 590 becomes 10.
    const Vec2i point = transformViewToOverlayPos(pixel);
    const bool kept = any([&](const auto& overlay) { return overlay->onLButtonDown(flags, point); });
    testUpdateView(true);
    return kept;
}

bool OverlayImagesManager::onMouseMove(unsigned flags, Vec2i pixel)
{
    const Vec2i point = transformViewToOverlayPos(pixel);
    const bool kept = any([&](const auto& overlay) { return overlay->onMouseMove(flags, point); });
    testUpdateView(false);
    if (!isTimerActive() && any(&OverlayImage::isTimerUpdateNecessary))
        m_timer.schedule(FadeStepSeconds);
    return kept;
}

bool OverlayImagesManager::onMouseWheel(unsigned flags, int delta, Vec2i pixel)
{
    return any([&](const auto& overlay) { return overlay->onMouseWheel(flags, delta, pixel); });
}

bool OverlayImagesManager::isClickableAt(Vec2i pixel) const
{
    return any([&](const auto& overlay) { return overlay->isClickableAt(transformViewToOverlayPos(pixel)); });
}

bool OverlayImagesManager::testUpdateView(bool useVisibleLayerFlag)
{
    if (!any(&OverlayImage::hasImageChanged))
        return false;
    useVisibleLayerFlag ? m_view.setVisibleLayerDirtyFlg(true) : m_view.updateOverlay(true);
    for (const auto& overlay : getOverlays())
        overlay->setImageChanged(false);
    return true;
}

void OverlayImagesManager::runTimerUpdate()
{
    bool fading = false;
    for (const auto& overlay : getOverlays())
        fading |= overlay->runTimerUpdate();
    if (!fading)
        m_timer.unschedule();
    // Runs after the last tick too, so that the final alpha is drawn.
    testUpdateView(false);
}

bool OverlayImagesManager::allFadedIn() const
{
    return std::ranges::all_of(getOverlays(), &OverlayImage::isFadedIn);
}

bool OverlayImagesManager::allFadedOut() const
{
    return std::ranges::all_of(getOverlays(), &OverlayImage::isFadedOut);
}

// The view's side

OverlayImagesManager& OglViewer::getOverlays()
{
    const auto existing = m_overlays.load();
    return existing ? *existing : *m_overlays.setIfEmpty(std::make_shared<OverlayImagesManager>(*this));
}

void OglViewer::addOverlay(SmartPtr<OverlayImage> overlay)
{
    getOverlays().addOverlay(std::move(overlay), getViewSize());
}

void OglViewer::updateOverlayPositions()
{
    getOverlays().updatePositions(getViewSize());
}

bool OglViewer::drawOverlayImages(Draw3dInfo& info, int drawBeginFlags)
{
    const auto overlays = getOverlays().getOverlays();
    iRender3D& renderer = *info.getRenderer3D();
    // The result tells whether there are overlays, so it is true even when nothing is drawn for
    // lack of post-processing.
    if (overlays.empty() || !renderer.isPostProcessingAvailable())
        return !overlays.empty();

    const auto previousCamera = info.getCamera();
    info.setCamera(getSceneCamera());
    renderer.beginDraw(drawBeginFlags);
    // The pixel space below is declared later and so ends earlier, before finishDraw. The camera
    // comes back last, on an exception too.
    const Yx::OnScopeExit finish([&] {
        renderer.finishDraw();
        info.setCamera(previousCamera);
    });
    renderer.applyAppearance(nullptr);
    const PixelSpace pixels(renderer);
    // Later overlays cover earlier ones, the reverse of the order among children.
    for (const auto& overlay : overlays)
        overlay->draw(info);
    return true;
}

} // namespace Yx3d
