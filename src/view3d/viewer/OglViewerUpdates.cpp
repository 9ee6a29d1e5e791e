/*
 * Passes the view's requests to draw, refine, wait and run tasks on to its render thread, which
 * keeps the state of the frame. Most requests for a picture first let the secondary scene catch up
 * with the main camera. The waiting calls build on the thread's sleep: one waits for the view
 * alone, the other for the view and the point loader together.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/Functors.h"
#include "points/PointLoadHandler.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "view3d/viewer/RenderThread.h"

namespace Yx3d {

using namespace std::chrono_literals;

void OglViewer::update(bool force)
{
    // Comes first, so that the frame asked for finds the new camera copy. If the copy had to be
    // queued, its task asks for another frame.
    followMainCamera(force);
    m_renderThread->update(force);
}

void OglViewer::suspendRefinement()
{
    m_renderThread->suspendRefinement();
}

void OglViewer::resumeRefinement()
{
    m_renderThread->resumeRefinement();
}

void OglViewer::updateMoreDetails(bool force)
{
    followMainCamera(force);
    m_renderThread->updateMoreDetails(force);
}

void OglViewer::updateSecondary(bool force)
{
    // Falls back to a full update if there is no secondary scene or the render thread turns the
    // request down.
    if (!getSecondarySceneRoot() || !m_renderThread->updateSecondary(force, m_screenGrabberActive))
        update(force);
}

void OglViewer::updateLazy()
{
    followMainCamera(true);
    m_renderThread->updateLazy();
}

void OglViewer::redraw()
{
    m_renderThread->redraw();
}

void OglViewer::abortRender()
{
    m_renderThread->abortRender();
}

void OglViewer::blockIdle(int frames)
{
    if (const auto info = m_drawInfo.load())
        info->blockIdle(frames);
}

bool OglViewer::isIdleDrawDisabled() const
{
    return m_renderThread->isRefinementSuspended();
}

bool OglViewer::isFrameDirty() const
{
    return m_renderThread->isFrameDirty();
}

void OglViewer::informVisible(bool visible)
{
    m_renderThread->setVisible(visible);
}

bool OglViewer::isVisible() const
{
    return m_renderThread->isVisible();
}

void OglViewer::requestDrawReset()
{
    // A pick takes the scene lock first and the model lock second. Waiting for the scene lock with
    // the model lock held could block both threads for good, so the request is posted instead.
    if (Yx::holdsModelLock())
        return Yx::postToModelThread([self = SmartPtr(this)] { self->requestDrawReset(); });
    const AllocScene lock(this, AllocScene::getReadContext());
    if (const auto info = m_drawInfo.load())
        info->requestDrawReset();
}

bool OglViewer::isIncrementalRenderingEnabled() const
{
    const iRender3D* renderer = getRenderer3D();
    return m_incrementalEnabled && renderer && renderer->isPostProcessingAvailable();
}

void OglViewer::resetIsIncrementalRenderingEnabled()
{
    // The application's setting is read only here, so a later change takes effect with the next
    // call.
    m_incrementalEnabled = Yx::theApp()->get(Yx::AppInterface::IncrementalRendering);
}

bool OglViewer::getVisibleLayerDirtyFlg() const
{
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    return info && info->getVisibleLayerDirtyFlg();
}

void OglViewer::setVisibleLayerDirtyFlg(bool dirty)
{
    if (const auto info = m_drawInfo.load())
        info->setVisibleLayerDirtyFlg(dirty);
}

bool OglViewer::waitForRenderSleep(bool checkLock, int limit)
{
    if (!m_renderThread->isRunning())
        return false;
    // Tested before the lock check: a view already asleep gives true even to a caller that holds
    // its lock.
    if (m_renderThread->isSleeping())
        return true;
    if (checkLock && AllocScene::isViewerLockedByCallingThread(this))
        throw Yx::LockingException_WaitForRenderSleepUnderAllocScene();
    // The render thread would be waiting for itself.
    if (m_renderThread->isCallingThread())
        return false;
    // The limit counts steps of 10 ms, so 50 means half a second. Zero or less waits without end.
    const auto deadline = RenderThread::Clock::now() + limit * 10ms;
    return m_renderThread->waitForSleep(limit > 0 ? std::optional(deadline) : std::nullopt);
}

bool OglViewer::ranOutOfMemory() const
{
    return m_renderThread->ranOutOfMemory();
}

bool OglViewer::waitUntilRefined(std::chrono::milliseconds timeout)
{
    // One deadline serves all rounds of the loop, so repeated waking does not prolong the wait.
    const auto deadline = RenderThread::Clock::now() + timeout;
    const auto timeLeft = [&] {
        // Rounded up, so that 0.4 ms left becomes 1 ms and not 0.
        return std::chrono::ceil<std::chrono::milliseconds>(deadline - RenderThread::Clock::now());
    };
    const auto loads = m_pointLoadContext.load();
    const Yx::PointLoadHandler* loader = loads ? loads->getPointLoadHandler() : nullptr;

    // The view and the loader wake each other, so both rest only if the view has not stirred while the loader ended.
    while (m_renderThread->isRunning() && m_renderThread->waitForSleep(deadline)) {
        // Say the count is 41 here. If the loader's last points cause a frame, it is 42
        // afterwards, and the loop goes round again even though the view is asleep once more.
        const uint64_t frames = getFrameCount();
        if (loader && !loader->waitUntilIdle(timeLeft()))
            return false;
        if (m_renderThread->isSleeping() && getFrameCount() == frames)
            return true;
    }
    return false;
}

bool OglViewer::isRenderContextBusy() const
{
    return !m_renderThread->isSleeping();
}

std::thread::id OglViewer::getRenderThreadId() const
{
    return m_renderThread->getId();
}

void OglViewer::queueCallableAsync(CallableAsync callable)
{
    m_renderThread->queueCallableAsync(std::move(callable));
}

Result OglViewer::runOnRenderThread(std::function<Result()> task)
{
    // The frame driver is tested on the render thread, when the task's turn comes. The task is
    // captured by reference, so `run` has to finish it before returning; `pick` relies on this for
    // its result too.
    return m_renderThread->run(TaskKind::Unique, [&] { return m_frameDriver ? task() : Result::Failed; });
}

} // namespace Yx3d
