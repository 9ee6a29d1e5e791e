/*
 * Runs queued work and hands its result to waiting callers, letting a new task share the result of
 * a waiting one of its kind.
 */
#include "view3d/viewer/TaskQueue.h"

#include "base/OnScopeExit.h"

#include <algorithm>

namespace Yx3d {

void QueuedTask::execute()
{
    Result result = Result::Failed;
    const Yx::OnScopeExit wakeCallers([&] {
        // What the task has captured may be gone once its caller runs again.
        m_run = nullptr;
        m_done.set_value(result);
    });
    result = m_run();
}

std::shared_future<Result> TaskQueue::push(QueuedTask task)
{
    const auto waiting = std::ranges::find(m_tasks, task.getKind(), &QueuedTask::getKind);
    if (task.getKind() != TaskKind::Unique && waiting != m_tasks.end())
        return waiting->getResult();
    return m_tasks.emplace_back(std::move(task)).getResult();
}

QueuedTask TaskQueue::pop()
{
    // The queue must not be empty, as front and pop_front are undefined then.
    QueuedTask oldest = std::move(m_tasks.front());
    m_tasks.pop_front();
    return oldest;
}

} // namespace Yx3d
