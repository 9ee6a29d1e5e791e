#pragma once

#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/TaskQueue.h"

#include <condition_variable>
#include <optional>

namespace Yx {
class ModelContext;
}

namespace Yx3d {

/// A view's render thread, and all that decides what it does next: first tasks, then a requested frame, then
/// refinement frames for as long as the nodes ask for them. With nothing left it sleeps until it is woken.
///
/// Any thread calls it, under any lock. One mutex guards the whole state, so that no request can fall between the
/// thread's last look and its going to sleep.
class OglViewer::RenderThread {
public:
    using Clock = std::chrono::steady_clock;

    /// The BlockRender objects that hold all views, and those that hold this one.
    static inline std::atomic<int> globalBlockRenderCnt = 0;
    std::atomic<int> blockRenderCnt = 0;

    explicit RenderThread(OglViewer& view);
    ~RenderThread();

    // Starting and stopping are for the host's thread.

    /// The thread works in the model that is current now.
    void start(SmartPtr<Draw3dInfo> info);
    /// Finishes the waiting tasks first, and forgets all requests.
    void stop();
    bool isRunning() const { return getId() != std::thread::id(); }
    bool isStopping() const { return m_stop; }
    std::thread::id getId() const { return m_id; }
    bool isCallingThread() const { return getId() == std::this_thread::get_id(); }
    SmartPtr<Yx::ModelContext> getModel() const;
    /// Some of the thread's work ended for want of memory since it started.
    bool ranOutOfMemory() const { return m_outOfMemory; }

    /// Waits for the task's result; Result::Failed when there is no thread to run it.
    Result run(TaskKind kind, std::function<Result()> task);
    /// The same without waiting. The result is not valid when the task was refused.
    std::shared_future<Result> post(TaskKind kind, std::function<Result()> task);

    void queueCallableAsync(CallableAsync callable);
    /// On the thread itself. Callables that are queued meanwhile wait for the next call.
    void invokeCallableAsyncs();

    // Requests; see OglViewer's functions of these names.

    void update(bool force);
    void updateMoreDetails(bool force);
    /// False when the whole view has to be updated instead.
    bool updateSecondary(bool force, bool firstSceneIsKept);
    void updateLazy();
    void redraw();
    void abortRender();
    /// Whether an update would lead to a frame now.
    bool wouldDraw(bool force) const;
    /// True when the view is blocked, which then leaves an update pending.
    bool deferIfBlocked();

    void suspendRefinement();
    void resumeRefinement();
    bool isRefinementSuspended() const;

    void setVisible(bool visible);
    bool isVisible() const;
    bool isFrameDirty() const;
    void markFrameDirty();
    /// A frame has been shown. The picture is clean unless anybody wants another.
    void frameShown();

    bool isSleeping() const;
    /// False when the time ran out.
    bool waitForSleep(std::optional<Clock::time_point> deadline) const;

private:
    enum class Frame { Requested, Secondary, Refinement };

    /// What is asked of the thread.
    struct Requests {
        bool redraw = false;
        bool secondary = false;
        bool restart = false;       ///< The picture is out of date, whoever asks to go on with it afterwards.
        bool moreDetails = false;   ///< Asked for while the thread was awake. Any frame that begins answers it.
        bool updatePending = false; ///< Asked for while the view was blocked.
        bool frameDirty = false;
    };

    // These need the mutex.
    bool isBlocked() const { return blockRenderCnt > 0 || globalBlockRenderCnt > 0; }
    bool wantsRefinement() const;
    void updateInternal(bool force);
    void abort();
    void requestFrame();
    void requestFrameUnlessBlocked();
    void wake();
    std::optional<Frame> beginFrame();
    /// When the camera counts as resting, unless another frame is asked for.
    Clock::time_point restingFrom() const;
    void waitForRest(std::unique_lock<std::mutex>& lock);

    void renderThreadProc();
    void draw(Frame frame);
    bool retriesForMissingPoints();

    OglViewer& m_view;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_outOfMemory = false;
    int m_retriesLeft = 0; ///< The thread's own.

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    mutable std::condition_variable m_fellAsleep;
    SmartPtr<Yx::ModelContext> m_model;
    SmartPtr<Draw3dInfo> m_info; ///< Null while there is no thread.
    TaskQueue m_tasks;
    std::vector<CallableAsync> m_callables;
    Requests m_requests;
    Clock::time_point m_lastFrameStart; ///< Of the last requested frame.
    int m_blockIdleCount = 0;
    bool m_restIsDue = false; ///< A requested frame was drawn, and the camera's history has not heard of its rest.
    bool m_visible = true;
    bool m_sleeping = true; ///< Cleared by whoever brings work, not only when the thread gets to run.
};

} // namespace Yx3d
