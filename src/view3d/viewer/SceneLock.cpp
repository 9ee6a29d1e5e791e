/*
 * Lets one thread at a time hold a view's scene, nested as deeply as it needs. The mutex guards
 * only the owner and the count and is let go at once, so holding the scene lock does not mean
 * holding the mutex. lock and tryLockFor both go through enterWithin, which waits on the condition
 * variable until unlock has brought the count down to zero.
 */
#include "view3d/viewer/SceneLock.h"

#include "base/Locks.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace Yx3d {
namespace {

// Counts the levels of all SceneLocks that this thread holds, so an unlock must come from the
// thread that locked.
thread_local int levelsHeld = 0;

enum class Step { WaitedFor, Tried, Releasing };

/// ThreadSanitizer checks the order of only those locks that it knows of. A try with a limit may be out of order.
void tellSanitizer([[maybe_unused]] void* lock, [[maybe_unused]] Step step)
{
#ifdef __SANITIZE_THREAD__
    if (step == Step::Releasing) {
        __tsan_mutex_pre_unlock(lock, 0);
        __tsan_mutex_post_unlock(lock, 0);
    } else {
        const unsigned flags = __tsan_mutex_write_reentrant | (step == Step::Tried ? __tsan_mutex_try_lock : 0);
        __tsan_mutex_pre_lock(lock, flags);
        __tsan_mutex_post_lock(lock, flags, 0);
    }
#endif
}

} // namespace

void OglViewer::SceneLock::lock()
{
    enterWithin(std::nullopt);
    tellSanitizer(&m_nestCount, Step::WaitedFor);
}

bool OglViewer::SceneLock::tryLockFor(std::chrono::milliseconds limit)
{
    if (!enterWithin(limit))
        return false;
    tellSanitizer(&m_nestCount, Step::Tried);
    return true;
}

bool OglViewer::SceneLock::enterWithin(std::optional<std::chrono::milliseconds> limit)
{
    const auto available = [this] { return isAvailable(); };
    {
        const std::scoped_lock lock(m_mutex);
        if (available()) {
            enter();
            return true;
        }
    }
    // A limit of zero, as from tryLock, ends here without setting up a wait.
    if (limit && limit->count() <= 0)
        return false;
    // The holder may be drawing, and need what this thread would otherwise keep while it waits.
    const Yx::BlockingWait wait;
    std::unique_lock lock(m_mutex);
    if (!limit)
        m_released.wait(lock, available);
    else if (!m_released.wait_for(lock, *limit, available))
        return false;
    enter();
    return true;
}

void OglViewer::SceneLock::enter()
{
    m_owner = std::this_thread::get_id();
    ++m_nestCount;
    ++levelsHeld;
}

void OglViewer::SceneLock::unlock()
{
    // Told while the lock is still held, before another thread can report taking it.
    tellSanitizer(&m_nestCount, Step::Releasing);
    const std::scoped_lock lock(m_mutex);
    --levelsHeld;
    if (--m_nestCount == 0) {
        m_owner = std::thread::id();
        m_released.notify_all();
    }
}

bool OglViewer::SceneLock::isHeldByOtherThread() const
{
    // One load, so that both comparisons see the same owner even while it changes.
    const std::thread::id owner = m_owner;
    return owner != std::thread::id() && owner != std::this_thread::get_id();
}

bool OglViewer::SceneLock::isAnyHeldByCallingThread()
{
    return levelsHeld > 0;
}

} // namespace Yx3d
