#include "view3d/viewer/AllocScene.h"

#include "base/OnScopeExit.h"
#include "model/Exception.h"
#include "view3d/viewer/RenderThread.h"
#include "view3d/viewer/SceneLock.h"

namespace Yx3d {
namespace {

/// How long to wait for a lock whose holder may in turn be waiting for the caller.
constexpr std::chrono::milliseconds RiskyWaitLimit{500};

std::atomic<uint64_t> instanceCounter = 0;

/// The view, or all views for null.
std::vector<SmartPtr<OglViewer>> viewsMeantBy(OglViewer* view)
{
    return view ? std::vector<SmartPtr<OglViewer>>{view} : OglViewer::getAllViews();
}

} // namespace

AllocScene::AllocScene(OglViewer* view, const LockContext& context, bool secondaryUpdateOnRelease)
    : m_context(context), m_allViews(!view), m_secondaryUpdateOnRelease(secondaryUpdateOnRelease)
{
    auto& thread = Yx::ThreadLocalStorage::the();
    // Under a scene lock, the model lock was taken in the right order.
    const bool underModelLock = thread.sceneLocks == 0 && Yx::holdsModelLock();
    const bool underOtherView = thread.allViewsLocks == 0 && areViewersLocked();

    if (view || context.lockAllViews) {
        Yx::OnScopeExit giveUp([this] { releaseViews(); });
        for (const auto& target : viewsMeantBy(view)) {
            doLockTarget(*target, underModelLock, underOtherView);
            m_views.push_back(target);
        }
        giveUp.dismiss();
    }
    if (context.mode == AccessMode::Write)
        m_modelLock.emplace();

    if (!m_views.empty()) {
        ++thread.sceneLocks;
        thread.allViewsLocks += m_allViews;
    }
    ++instanceCounter;
}

AllocScene::~AllocScene()
{
    m_modelLock.reset();
    if (!m_views.empty()) {
        releaseViews();
        auto& thread = Yx::ThreadLocalStorage::the();
        --thread.sceneLocks;
        thread.allViewsLocks -= m_allViews;
    }
    --instanceCounter;
}

void AllocScene::doLockTarget(OglViewer& view, bool underModelLock, bool underOtherView)
{
    OglViewer::SceneLock& lock = *view.m_sceneLock;
    const bool reentry = lock.isHeldByCallingThread();
    if (m_context.waitForRenderSleep && (underModelLock || (underOtherView && !reentry)))
        throw Yx::LockingException_WaitUnderLock();

    // On reentry the render thread may be waiting for this very lock, and would never sleep.
    const bool waitForSleep = m_context.waitForRenderSleep && !reentry;
    if (!waitForSleep && lock.tryLock())
        return;

    // Makes the render thread let go soon, and keeps it from coming back first.
    const BlockIdleDraw noRefinement(&view);
    const BlockRender noFrames(&view, true);
    view.abortRender();
    if (waitForSleep)
        view.waitForRenderSleep();

    if (!underModelLock && !underOtherView)
        lock.lock();
    else if (lock.tryLockFor(RiskyWaitLimit))
        return;
    else if (underModelLock)
        throw Yx::LockingException_AllocSceneUnderAllocMain();
    else
        throw Yx::LockingException_GlobalAllocSceneUnderAllocScene();
}

void AllocScene::requestRedraw(OglViewer& view) const
{
    if (m_secondaryUpdateOnRelease)
        view.updateSecondary(true);
    else if (m_context.mode == AccessMode::Write)
        view.update(true);
    else // Reading all views wakes none that rests, but getting their locks may have left a picture unfinished.
        view.updateMoreDetails(!m_allViews || view.isFrameDirty());
}

void AllocScene::releaseViews()
{
    for (const auto& view : m_views) {
        requestRedraw(*view);
        view->m_sceneLock->unlock();
    }
}

bool AllocScene::areViewersLocked()
{
    return OglViewer::SceneLock::isAnyHeldByCallingThread();
}

bool AllocScene::isViewerLockedByCallingThread(const OglViewer* view)
{
    return view && view->m_sceneLock->isHeldByCallingThread();
}

bool AllocScene::mayLock(const OglViewer* view)
{
    return isViewerLockedByCallingThread(view) || (!Yx::holdsModelLock() && !areViewersLocked());
}

bool AllocScene::isOnlyAllocedThread(OglViewer* view)
{
    return std::ranges::none_of(viewsMeantBy(view),
                                [](const auto& target) { return target->m_sceneLock->isHeldByOtherThread(); });
}

uint64_t AllocScene::getInstanceCount()
{
    return instanceCounter;
}

AllocSceneIfAllowed::AllocSceneIfAllowed(SmartPtr<OglViewer> view) : m_view(std::move(view))
{
    if (m_view && AllocScene::mayLock(m_view))
        m_lock.emplace(m_view, AllocScene::getWriteContext());
}

AllocSceneIfAllowed::~AllocSceneIfAllowed()
{
    if (m_view && !m_lock)
        m_view->update(true);
}

AllocSceneRender::AllocSceneRender(OglViewer& view) : m_view(view)
{
    m_view.m_sceneLock->lock();
}

AllocSceneRender::~AllocSceneRender()
{
    m_view.m_sceneLock->unlock();
}

BlockRender::BlockRender(OglViewer* view, bool updateOnRelease) : m_view(view), m_updateOnRelease(updateOnRelease)
{
    block();
}

BlockRender::~BlockRender()
{
    if (unblock() && m_updateOnRelease) {
        for (const auto& view : viewsMeantBy(m_view))
            view->update(false);
    }
}

void BlockRender::block() const
{
    ++(m_view ? m_view->m_renderThread->blockRenderCnt : OglViewer::RenderThread::globalBlockRenderCnt);
}

bool BlockRender::unblock() const
{
    return --(m_view ? m_view->m_renderThread->blockRenderCnt : OglViewer::RenderThread::globalBlockRenderCnt) == 0;
}

BlockIdleDraw::BlockIdleDraw(OglViewer* view) : m_view(view)
{
    if (m_view)
        m_view->m_renderThread->suspendRefinement();
}

BlockIdleDraw::BlockIdleDraw(const BlockIdleDraw&) = default;
BlockIdleDraw& BlockIdleDraw::operator=(const BlockIdleDraw&) = default;

BlockIdleDraw::~BlockIdleDraw()
{
    if (m_view)
        m_view->m_renderThread->resumeRefinement();
}

HoldFrames::HoldFrames(OglViewer* view) : m_noFrames(view, true)
{
    // What was asked for before the block waits for its end, like everything asked for during it.
    const auto targets = viewsMeantBy(view);
    // A copy that the vector leaves behind as it grows would end its view's suspension early.
    m_noRefinement.reserve(targets.size());
    for (const auto& target : targets) {
        m_noRefinement.emplace_back(target.get());
        target->abortRender();
    }
}

} // namespace Yx3d
