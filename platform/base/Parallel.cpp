#include "base/Parallel.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <future>
#include <vector>

namespace Kw_1_1 {

#ifndef __SANITIZE_THREAD__

void parallelFor(size_t count, const std::function<void(size_t)>& task)
{
    tbb::parallel_for(size_t(0), count, task, tbb::simple_partitioner());
}

#else

void parallelFor(size_t count, const std::function<void(size_t)>& task)
{
    constexpr int MostThreads = 4;
    static thread_local bool isHelper = false;

    std::atomic<size_t> next = 0;
    const auto work = [&] {
        try {
            for (size_t index; (index = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                task(index);
        } catch (...) {
            next = count;
            throw;
        }
    };
    const size_t threads =
        isHelper ? 1
                 : std::min({size_t(MostThreads), size_t(tbb::this_task_arena::max_concurrency()),
                             tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)});
    std::vector<std::future<void>> helpers;
    while (helpers.size() + 1 < std::min(threads, count))
        helpers.push_back(std::async(std::launch::async, [&] { isHelper = true, work(); }));
    work();
    for (auto& helper : helpers)
        helper.get();
}

#endif

void parallelForInBackground(size_t count, const std::function<void(size_t)>& task)
{
    // Never destroyed: a loader's thread may still be at work while the process exits.
    static auto* const arena = new tbb::task_arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::low);
    arena->execute([&] { parallelFor(count, task); });
}

void limitParallelism(int threads)
{
    // Never destroyed: the limit holds until the process ends, whatever is torn down before it. Of several, the pool
    // keeps to the smallest.
    new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(std::max(threads, 1)));
}

} // namespace Kw_1_1
