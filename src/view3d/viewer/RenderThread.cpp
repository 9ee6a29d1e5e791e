#include "view3d/viewer/RenderThread.h"

#include "Renderer3D/Draw3dInfo.h"
#include "base/Locks.h"
#include "base/Log.h"
#include "base/Threads.h"
#include "gl/GlContext.h"
#include "gl/ScopedState.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "view3d/Strings.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

namespace Yx3d {
namespace {

/// How often an off-screen picture is drawn again for points that have not been loaded yet.
constexpr int MaxLoadRetries = 10;

void reportLockingFailure(const Yx::LockingException& exception)
{
    const String text = loadString(StringId::SynchronizationError);
    if (Yx::DlgBaseBlock::isBlocked())
        Yx::ExceptionManager::addNewException(exception.code);
    else
        Yx::SyncMessageBoxUserInform(text);
    log(LogLevel::Error, text);
}

/// Runs a piece of the thread's work without the mutex. An exception ends that piece, not the thread; one for want
/// of memory is noted in `outOfMemory`, so that a frame that is missing afterwards can say why.
/// Other views that wait for the driver then get their turn before the next piece.
void perform(std::unique_lock<std::mutex>& lock, std::atomic<bool>& outOfMemory, auto work)
{
    lock.unlock();
    try {
        work();
    } catch (const Yx::LockingException& exception) {
        reportLockingFailure(exception);
    } catch (const std::bad_alloc& exception) {
        outOfMemory = true;
        log(LogLevel::Error, String("OglViewer: ") << exception.what());
    } catch (const std::exception& exception) {
        log(LogLevel::Error, String("OglViewer: ") << exception.what());
    }
    Yx::GlContext::passTurn();
    lock.lock();
}

} // namespace

OglViewer::RenderThread::RenderThread(OglViewer& view) : m_view(view) {}

OglViewer::RenderThread::~RenderThread() = default;

void OglViewer::RenderThread::start(SmartPtr<Draw3dInfo> info)
{
    const std::scoped_lock lock(m_mutex);
    m_info = std::move(info);
    m_model = Yx::Models::theContext();
    m_requests = {};
    m_thread = std::thread([this, model = m_model] {
        const Yx::CurrentModelScope scope(model);
        setThreadName("OglViewer Render Thread");
        renderThreadProc();
    });
    m_id = m_thread.get_id();
}

void OglViewer::RenderThread::stop()
{
    if (!isRunning())
        return;
    std::unique_lock lock(m_mutex);
    m_stop = true;
    wake();
    lock.unlock();
    {
        const Yx::BlockingWait wait;
        m_thread.join();
    }

    lock.lock();
    const auto info = std::move(m_info);
    const auto model = std::move(m_model);
    m_id = std::thread::id();
    // What came after the thread's last round runs here, without a context, rather than never.
    std::vector<CallableAsync> late = std::exchange(m_callables, {});
    m_requests = {};
    m_stop = false;
    m_visible = m_sleeping = true;
    m_fellAsleep.notify_all();
    lock.unlock();
    for (CallableAsync& call : late)
        call.callable();
}

SmartPtr<Yx::ModelContext> OglViewer::RenderThread::getModel() const
{
    const std::scoped_lock lock(m_mutex);
    return m_model;
}

void OglViewer::RenderThread::renderThreadProc()
{
    std::unique_lock lock(m_mutex);
    bool hasDrawn = false;
    while (!m_stop || !m_tasks.empty()) {
        if (!m_tasks.empty()) {
            perform(lock, m_outOfMemory, [this, task = m_tasks.pop()]() mutable {
                if (m_view.m_frameDriver)
                    m_view.m_frameDriver->makeCurrent();
                task.execute();
            });
        } else if (const auto frame = beginFrame()) {
            hasDrawn |= frame != Frame::Secondary;
            // A refinement frame tells the camera's history itself that the camera rests.
            m_restIsDue = frame == Frame::Requested || (m_restIsDue && frame == Frame::Secondary);
            perform(lock, m_outOfMemory, [&] { draw(*frame); });
        } else if (wantsRefinement() && Yx::GlContext::holdsTurn()) {
            // Other views may draw until the refinement is due.
            perform(lock, m_outOfMemory, Yx::GlContext::releaseCurrent);
        } else if (wantsRefinement()) {
            m_wakeUp.wait_until(lock, restingFrom());
        } else if (m_restIsDue && m_blockIdleCount == 0) {
            waitForRest(lock);
        } else if (std::exchange(m_requests.moreDetails, false)) {
            requestFrameUnlessBlocked();
        } else if (std::exchange(hasDrawn, false)) {
            bool retry = false;
            perform(lock, m_outOfMemory, [&] { retry = retriesForMissingPoints(); });
            m_requests.redraw |= retry;
        } else if (Yx::GlContext::current()) {
            perform(lock, m_outOfMemory, Yx::GlContext::releaseCurrent);
        } else {
            m_retriesLeft = MaxLoadRetries;
            m_sleeping = true;
            m_fellAsleep.notify_all();
            m_wakeUp.wait(lock, [this] { return !m_sleeping; });
        }
    }
    perform(lock, m_outOfMemory, [this] { m_view.m_frameDriver.reset(); });
}

OglViewer::RenderThread::Clock::time_point OglViewer::RenderThread::restingFrom() const
{
    return m_lastFrameStart + std::chrono::milliseconds(m_info->getIdleDrawDelay());
}

/// Nothing in view asks for a refinement frame, which would tell the history, so it is told here once the camera has
/// stayed put as long as a refinement waits. A request meanwhile wakes the thread and starts the wait again.
void OglViewer::RenderThread::waitForRest(std::unique_lock<std::mutex>& lock)
{
    if (Clock::now() < restingFrom()) {
        m_wakeUp.wait_until(lock, restingFrom());
        return;
    }
    m_restIsDue = false;
    perform(lock, m_outOfMemory, [this] {
        const auto navigation = m_view.m_navigationCtrl.load();
        const auto window = m_view.m_window.load();
        if (navigation && navigation->rememberRestingCamera(m_view) && window)
            window->postMessage(Yx::CameraRememberedMessage);
    });
}

std::optional<OglViewer::RenderThread::Frame> OglViewer::RenderThread::beginFrame()
{
    Draw3dInfo& info = *m_info;
    const Clock::time_point now = Clock::now();

    if (std::exchange(m_requests.redraw, false)) {
        m_requests.secondary = m_requests.moreDetails = false;
        m_lastFrameStart = now;
        if (std::exchange(m_requests.restart, false))
            info.setContinueRendering(false);
        if (info.isContinueRendering()) {
            info.getCurStat() = {};
            info.decreaseBlockIdle();
        } else {
            info.prepareRedraw(0);
        }
        return Frame::Requested;
    }
    if (std::exchange(m_requests.secondary, false))
        return Frame::Secondary;

    const bool refinementIsDue = now >= restingFrom();
    if (wantsRefinement() && refinementIsDue && info.prepareRedraw(info.getIdleDraw() + 1)) {
        m_requests.moreDetails = false;
        return Frame::Refinement;
    }
    return {};
}

void OglViewer::RenderThread::draw(Frame frame)
{
    FrameDriver* driver = m_view.m_frameDriver.get();
    if (!driver || !driver->makeCurrent())
        return;
    switch (frame) {
    case Frame::Requested: return driver->renderAll();
    case Frame::Secondary: return driver->renderSecondary();
    case Frame::Refinement: return driver->renderRefinement();
    }
}

bool OglViewer::RenderThread::retriesForMissingPoints()
{
    const auto loads = m_view.m_pointLoadContext.load();
    if (!loads || !loads->havePC2LoadRequests() || !m_view.isOffscreenRenderingEnabled() || m_retriesLeft == 0)
        return false;
    --m_retriesLeft;
    log(LogLevel::Info,
        "\n\n OglViewer::render | FAIL: rendering done, but there are still load requests -> retrying...\n");
    if (const auto visibility = m_view.getVisibilityManager())
        visibility->setScanPointsVisible(true);
    return true;
}

std::shared_future<Result> OglViewer::RenderThread::post(TaskKind kind, std::function<Result()> task)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_info || m_stop)
        return {};
    wake();
    return m_tasks.push({kind, std::move(task)});
}

Result OglViewer::RenderThread::run(TaskKind kind, std::function<Result()> task)
{
    if (isCallingThread())
        return task();
    const auto result = post(kind, std::move(task));
    if (!result.valid())
        return Result::Failed;
    const Yx::BlockingWait wait;
    return result.get();
}

void OglViewer::RenderThread::queueCallableAsync(CallableAsync callable)
{
    {
        const std::scoped_lock lock(m_mutex);
        if (m_id != std::thread::id()) {
            m_callables.push_back(std::move(callable));
            return;
        }
    }
    // No render thread will come for it: run it here, where no context is current, so that what it releases is
    // not kept for ever. A thread that starts later finds a context of its own.
    callable.callable();
}

void OglViewer::RenderThread::invokeCallableAsyncs()
{
    std::unique_lock lock(m_mutex);
    std::vector<CallableAsync> callables = std::exchange(m_callables, {});
    // One that throws must not take the others with it.
    for (CallableAsync& next : callables) {
        perform(lock, m_outOfMemory, [&] {
            const CallableAsync call = std::move(next);
            const Tgx::SavedBindings bindings;
            call.callable();
        });
    }
}

} // namespace Yx3d
