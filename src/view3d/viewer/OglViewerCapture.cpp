// Getting pictures and depths out of a view.

#include "Renderer3D/iRender3D.h"
#include "base/OnScopeExit.h"
#include "model/Exception.h"
#include "storage/Image.h"
#include "view3d/material/_3Texture.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/Grabbers.h"
#include "view3d/viewer/RenderTargets.h"
#include "view3d/viewer/RenderThread.h"
#include "window/Surface.h"

namespace Yx3d {

// Delivers pictures and depths of a view along three paths: grabber objects handled by m_grabbers,
// a complete image rendered on request, and a screen texture that keeps a still picture to draw
// over. Switching render targets and copying the window run as tasks on m_renderThread, while the
// calling side waits with waitForRenderSleep before it reads an image. Offscreen rendering changes
// the size of the view, so enabling and disabling it both end in onSize.
DepthBufferGrabber* OglViewer::requestDepthBufferGrabber(int width, int height, bool pointsOnly)
{
    return m_grabbers->requestDepth({width, height}, pointsOnly, false);
}

DepthBufferGrabber* OglViewer::requestDepthBufferGrabberFullScreen(bool pointsOnly)
{
    return m_grabbers->requestDepth(getViewSize(), pointsOnly, true);
}

void OglViewer::releaseDepthBufferGrabber(DepthBufferGrabber* grabber)
{
    m_grabbers->releaseDepth(grabber);
}

void OglViewer::startRGBBufferGrabber(int width, int height, bool pointsOnly)
{
    m_grabbers->startColor({width, height}, pointsOnly);
}

void OglViewer::stopRGBBufferGrabber()
{
    m_grabbers->stopColor();
}

// A null result comes with the reason in message, whether the wait failed or threw because of a
// scene lock.
SmartPtr<Yx::Image> OglViewer::grabImage(String& message)
{
    try {
        if (waitForRenderSleep())
            return m_grabbers->getImage(getViewSize(), message);
        message = "OglViewer::grabImage | Waiting for the end of the rendering process failed!";
    } catch (const Yx::LockingException_WaitForRenderSleepUnderAllocScene&) {
        message = "OglViewer::grabImage | An error occurred while waiting for the end of the rendering process!";
    }
    return nullptr;
}

// The locals are destroyed in reverse order, so restore stops the grabber and leaves offscreen
// mode while block still keeps other frames out.
SmartPtr<Yx::Image> OglViewer::renderToImage(bool pointsOnly, bool refine, bool offscreen)
{
    const BlockRender block(this, true);
    const BlockIdleDraw onlyFirstFrame(refine ? nullptr : this);
    const auto [width, height] = getViewSize();
    // A view that is offscreen already stays so afterwards; just a switch made here is undone.
    const bool leavesWindow = offscreen && !isOffscreenRenderingEnabled();
    if (leavesWindow)
        enableOffscreenRendering(width, height, true);
    startRGBBufferGrabber(width, height, pointsOnly);
    const Yx::OnScopeExit restore([&] {
        stopRGBBufferGrabber();
        if (leavesWindow)
            disableOffscreenRendering();
    });

    {
        // The block is lifted for this scope alone, since update() could not draw its frame under
        // it.
        const ReleaseBlockRender released(block);
        update(true);
        if (waitForRenderSleep() && refine)
            waitUntilRefined();
    }
    // Somebody else may have started a frame meanwhile, which empties the grabber until it ends.
    waitForRenderSleep();
    // The image is fetched before restore runs, thus while the grabber is still started.
    return m_grabbers->getImage();
}

Result OglViewer::enableOffscreenRendering(int width, int height, bool depth)
{
    return m_renderThread->run(TaskKind::Unique,
                               [=, this] { return doEnableOffscreenRendering(width, height, depth); });
}

Result OglViewer::doEnableOffscreenRendering(int width, int height, bool depth)
{
    if (!m_frameDriver)
        return Result::Missing;
    // One zero is enough to drop both values: 800 by 0 gives the size of the view, not 800 by
    // something.
    const Vec2i size = width != 0 && height != 0 ? Vec2i(width, height) : getViewSize();
    const Result result = m_frameDriver->targets().enableOffscreenRendering(size, depth, isStereoAvailableAndActive());
    // After a failure the view keeps its present size.
    if (result == Result::Ok)
        onSize(size.x, size.y, true);
    return result;
}

Result OglViewer::disableOffscreenRendering()
{
    return m_renderThread->run(TaskKind::DisableOffscreenRendering, [this] { return doDisableOffscreenRendering(); });
}

Result OglViewer::doDisableOffscreenRendering()
{
    if (!m_frameDriver)
        return Result::Missing;
    m_frameDriver->targets().disableOffscreenRendering();
    // The offscreen size may have differed from the window, so the view is sized to the window
    // again.
    const Vec2i size = getWnd()->getSize();
    onSize(size.x, size.y, true);
    return Result::Ok;
}

// Mono and stereo have separate flags: with just m_offscreenMono set, the answer turns false as
// soon as stereo becomes active.
bool OglViewer::isOffscreenRenderingEnabled() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer && renderer->isPostProcessingAvailable() &&
           (isStereoAvailableAndActive() ? m_offscreenStereo : m_offscreenMono);
}

_3RenderTargetHandle* OglViewer::getCurrentOffscreenRenderTarget() const
{
    return isOffscreenRenderingEnabled() ? m_frameDriver->targets().frame() : nullptr;
}

void OglViewer::createScreenGrabber()
{
    deactivateScreenGrabber();
    const auto texture = make<_3Texture>();
    texture->setTexture(0, _3TextureManager::the()->createBlankTextureHandle(getViewSize(), TextureFlag::NoMipmaps |
                                                                                                TextureFlag::Nearest));
    m_screenGrabber = texture;
}

void OglViewer::releaseScreenGrabber()
{
    deactivateScreenGrabber();
    m_screenGrabber = nullptr;
}

// The grabber has to exist and be active before the frame is drawn or copied, as that is what
// fills it.
_3Root* OglViewer::beginStillOverlay()
{
    if (!getScreenGrabber())
        createScreenGrabber();
    activateScreenGrabber();
    if (isFrameDirty())
        update(true);
    else
        grabScreen();
    if (!getSecondarySceneRoot())
        createSecondaryScene();
    return getSecondarySceneRoot();
}

_3Texture* OglViewer::getScreenGrabber() const
{
    return m_screenGrabber.load();
}

void OglViewer::grabScreen()
{
    if (m_renderThread->deferIfBlocked() || !isVisible())
        return;
    // A thread that holds the scene lock must not wait for the renderer, so it goes straight to
    // posting.
    if (!AllocScene::isViewerLockedByCallingThread(this))
        waitForRenderSleep();
    m_renderThread->post(TaskKind::RunScreenGrabber, [this] { return doRunScreenGrabber(); });
}

void OglViewer::repaint()
{
    if (!m_renderThread->deferIfBlocked())
        return update(true);
    // Whoever blocks the view wants no frame of it, but the window is not to keep the picture of what covered it.
    m_renderThread->post(TaskKind::ShowLastPicture, [this] {
        return m_frameDriver && m_frameDriver->showLastPictureAgain() ? Result::Ok : Result::Failed;
    });
}

// Looks at the dirty flag again, because it may have changed between posting the task and running
// it.
Result OglViewer::doRunScreenGrabber()
{
    // The window's picture is out of date; the frame that replaces it fills the grabber too.
    if (isFrameDirty())
        m_renderThread->updateLazy();
    else if (m_frameDriver)
        m_frameDriver->grabWindow();
    return Result::Ok;
}

} // namespace Yx3d
