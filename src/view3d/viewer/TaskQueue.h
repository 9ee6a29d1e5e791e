#pragma once

#include "base/Result.h"
#include "view3d/Yx3d.h"

#include <deque>
#include <functional>
#include <future>

namespace Yx3d {

/// What a task is for. Waiting tasks of one kind do the same, and are run once for all their callers; only those that
/// carry arguments are `Unique`.
enum class TaskKind { Unique, SetupView, CleanupView, DisableOffscreenRendering, RunScreenGrabber, ShowLastPicture };

/// Work that another thread hands to a render thread.
class QueuedTask {
public:
    QueuedTask(TaskKind kind, std::function<Result()> run) : m_kind(kind), m_run(std::move(run)) {}

    TaskKind getKind() const { return m_kind; }
    const std::shared_future<Result>& getResult() const { return m_result; }

    /// When it throws, its callers are woken all the same, with Result::Failed.
    void execute();

private:
    TaskKind m_kind;
    std::function<Result()> m_run;
    std::promise<Result> m_done;
    std::shared_future<Result> m_result = m_done.get_future();
};

/// Tasks in the order of their arrival. Its owner does the locking.
class TaskQueue {
public:
    /// The result of the task that will do the work: this one, or a waiting one of its kind.
    std::shared_future<Result> push(QueuedTask task);
    bool empty() const { return m_tasks.empty(); }
    QueuedTask pop();

private:
    std::deque<QueuedTask> m_tasks;
};

} // namespace Yx3d
