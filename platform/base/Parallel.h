#pragma once

#include "base/Namespaces.h"

#include <cstddef>
#include <functional>

namespace Kw_1_1 {

/// Runs `task` for every index below `count` on the worker pool, the caller included, and waits for all. Each index
/// is a task of its own, so it should be worth one. An exception cancels the tasks not yet begun and is passed on.
///
/// Prefer this to calling TBB: ThreadSanitizer cannot see the pool's synchronisation and would report every task as a
/// race, so in its builds the tasks run on plain threads.
void parallelFor(size_t count, const std::function<void(size_t index)>& task);

/// The same, but the pool's threads take any other work first: for work in the background, such as loading, that
/// should not hold up a frame.
void parallelForInBackground(size_t count, const std::function<void(size_t index)>& task);

/// Lets the worker pool run on at most `threads` threads, the callers' included, for the rest of the process, the
/// smallest of several such limits holding: for a process whose address space is too small for a thread on every core.
/// The pool cannot report a thread that it fails to start; it ends the process instead.
void limitParallelism(int threads);

} // namespace Kw_1_1
