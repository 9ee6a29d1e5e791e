/*
 * Turns requests from any thread into flags that the render loop reads, all under one mutex. Most
 * updates pass through updateInternal, which leaves them pending while the view is blocked and
 * otherwise aborts the frame at hand and requests a new one. The private helpers expect the mutex
 * to be held, and since it is not recursive they must not call the public methods, which lock it.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "base/Locks.h"
#include "view3d/viewer/RenderThread.h"

namespace Yx3d {

void OglViewer::RenderThread::wake()
{
    // Without a thread m_sleeping stays true, so waitForSleep returns at once.
    if (m_info) {
        m_sleeping = false;
        m_wakeUp.notify_one();
    }
}

void OglViewer::RenderThread::requestFrame()
{
    m_requests.frameDirty = true;
    if (m_visible) {
        m_requests.redraw = true;
        wake();
    }
}

void OglViewer::RenderThread::requestFrameUnlessBlocked()
{
    if (isBlocked())
        m_requests.frameDirty = m_requests.updatePending = true;
    else
        requestFrame();
}

void OglViewer::RenderThread::abort()
{
    // An awake state implies that m_info is set, because wake clears m_sleeping only then and stop
    // sets it again.
    if (m_sleeping)
        return;
    m_info->blockIdle(1);
    // Must come before the flags are cleared: a cancelled redraw survives as a pending update,
    // which a later update(false) turns into a frame.
    m_requests.updatePending |= m_requests.redraw || m_requests.moreDetails;
    m_requests.redraw = m_requests.secondary = m_requests.moreDetails = false;
    // It may be waiting for a refinement frame to fall due.
    wake();
}

void OglViewer::RenderThread::updateInternal(bool force)
{
    // While blocked, update(false) only sets the pending flag; the next update(false) after the
    // block finds it and draws. With nothing pending it does nothing.
    m_requests.updatePending |= force || isBlocked();
    if (!m_requests.updatePending || isBlocked())
        return;
    abort();
    // Cleared after abort, which may have set it for the very redraw that is now requested anew.
    m_requests.updatePending = false;
    requestFrame();
}

void OglViewer::RenderThread::update(bool force)
{
    const std::scoped_lock lock(m_mutex);
    if (m_info)
        m_info->setContinueRendering(false);
    // Outlasts a following updateMoreDetails, which switches continuing on again: beginFrame sees
    // restart and switches it off.
    m_requests.restart |= force;
    updateInternal(force);
}

void OglViewer::RenderThread::updateMoreDetails(bool force)
{
    const std::scoped_lock lock(m_mutex);
    if (m_info)
        m_info->setContinueRendering(true);
    if (m_sleeping)
        updateInternal(force);
    // The frame at hand may be the last, and past the point where it would have seen the news. What the thread
    // itself does in a frame is no news to it.
    else if (force && !isCallingThread())
        m_requests.moreDetails = true;
}

bool OglViewer::RenderThread::updateSecondary(bool force, bool firstSceneIsKept)
{
    const std::scoped_lock lock(m_mutex);
    m_requests.updatePending |= isBlocked();
    // True here does not promise a frame, only that the caller need not update the whole view.
    if (isBlocked() || (!force && !m_requests.updatePending))
        return true;
    if (!m_visible)
        return false;

    abort();
    // Read after abort, which may have set the pending flag. If a full frame is requested,
    // beginFrame drops the secondary request set below, as that frame answers both.
    if (std::exchange(m_requests.updatePending, false) || m_requests.frameDirty || !firstSceneIsKept)
        requestFrame();
    m_requests.secondary = true;
    wake();
    return true;
}

void OglViewer::RenderThread::updateLazy()
{
    const std::scoped_lock lock(m_mutex);
    // Neither aborts the frame at hand nor heeds a block, unlike update.
    m_requests.restart = true;
    requestFrame();
}

void OglViewer::RenderThread::redraw()
{
    const std::scoped_lock lock(m_mutex);
    requestFrameUnlessBlocked();
}

void OglViewer::RenderThread::abortRender()
{
    const std::scoped_lock lock(m_mutex);
    abort();
}

bool OglViewer::RenderThread::wouldDraw(bool force) const
{
    const std::scoped_lock lock(m_mutex);
    return (force || m_requests.updatePending) && m_visible && !isBlocked();
}

bool OglViewer::RenderThread::deferIfBlocked()
{
    const std::scoped_lock lock(m_mutex);
    const bool blocked = isBlocked();
    m_requests.updatePending |= blocked;
    return blocked;
}

bool OglViewer::RenderThread::wantsRefinement() const
{
    return m_info && m_info->getNumRedraw() != 0 && m_blockIdleCount == 0;
}

void OglViewer::RenderThread::suspendRefinement()
{
    const std::scoped_lock lock(m_mutex);
    ++m_blockIdleCount;
    // The thread may be in a timed wait for the next refinement and has to look at the count
    // again.
    if (!m_sleeping)
        wake();
}

void OglViewer::RenderThread::resumeRefinement()
{
    const std::scoped_lock lock(m_mutex);
    // An extra resume stays at 0; at -1 the next suspend would only reach 0 and suspend nothing.
    m_blockIdleCount = std::max(m_blockIdleCount - 1, 0);
    if (wantsRefinement())
        wake();
}

bool OglViewer::RenderThread::isRefinementSuspended() const
{
    const std::scoped_lock lock(m_mutex);
    return m_blockIdleCount > 0;
}

void OglViewer::RenderThread::setVisible(bool visible)
{
    const std::scoped_lock lock(m_mutex);
    m_visible = visible;
    m_requests.frameDirty |= visible;
}

bool OglViewer::RenderThread::isVisible() const
{
    const std::scoped_lock lock(m_mutex);
    return m_visible;
}

bool OglViewer::RenderThread::isFrameDirty() const
{
    const std::scoped_lock lock(m_mutex);
    return m_requests.frameDirty;
}

void OglViewer::RenderThread::markFrameDirty()
{
    const std::scoped_lock lock(m_mutex);
    m_requests.frameDirty = true;
}

void OglViewer::RenderThread::frameShown()
{
    const std::scoped_lock lock(m_mutex);
    // A redraw requested while this frame was drawn keeps the picture dirty. m_info is used
    // unchecked, so a thread must be running.
    if (!m_info->isIdleStopped() && m_info->getNumRedraw() == 0 && !m_requests.redraw)
        m_requests.frameDirty = false;
}

bool OglViewer::RenderThread::isSleeping() const
{
    const std::scoped_lock lock(m_mutex);
    return m_sleeping;
}

bool OglViewer::RenderThread::waitForSleep(std::optional<Clock::time_point> deadline) const
{
    const auto sleeps = [this] { return m_sleeping; };
    // isSleeping locks the mutex itself, so it has to come before the lock below; the predicate
    // then looks again.
    if (isSleeping())
        return true;
    // The thread may need this one's turn at the driver to get to the end of its frame.
    const Yx::BlockingWait wait;
    std::unique_lock lock(m_mutex);
    if (deadline)
        return m_fellAsleep.wait_until(lock, *deadline, sleeps);
    m_fellAsleep.wait(lock, sleeps);
    return true;
}

} // namespace Yx3d
