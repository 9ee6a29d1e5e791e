/*
 * Keeps a gapless run of task lists that can grow at either end and be cut or trimmed, with
 * `firstTask` moved along so that each list keeps its task number.
 */
#include "Renderer3D/RenderPoint.h"

#include <algorithm>

namespace Yx3d {

std::vector<pc2_RenderPoint>& TaskLists::extendTo(size_t task)
{
    if (lists.empty())
        firstTask = task;
    if (task < firstTask) {
        // With lists for tasks 5 and 6, asking for 3 puts two empty ones in front. Growth may
        // invalidate references handed out earlier.
        lists.insert(lists.begin(), firstTask - task, {});
        firstTask = task;
    }
    if (task - firstTask >= lists.size())
        lists.resize(task - firstTask + 1);
    return of(task);
}

void TaskLists::limitTo(size_t count)
{
    if (firstTask >= count)
        lists.clear();
    else if (firstTask + lists.size() > count)
        lists.resize(count - firstTask);
}

void TaskLists::trim()
{
    const auto isFull = [](const std::vector<pc2_RenderPoint>& list) { return !list.empty(); };
    const auto last = std::ranges::find_if(lists.rbegin(), lists.rend(), isFull);
    // If all lists are empty, `last.base()` is the beginning, so everything goes and `firstTask`
    // returns to 0.
    lists.erase(last.base(), lists.end());
    const auto first = std::ranges::find_if(lists, isFull);
    firstTask = lists.empty() ? 0 : firstTask + size_t(first - lists.begin());
    lists.erase(lists.begin(), first);
}

} // namespace Yx3d
