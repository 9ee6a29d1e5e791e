#include "view3d/viewer/SceneLock.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace Yx3d {
namespace {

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
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return isAvailable(); });
    enter();
    lock.unlock();
    tellSanitizer(&m_nestCount, Step::WaitedFor);
}

bool OglViewer::SceneLock::tryLockFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_released.wait_for(lock, limit, [this] { return isAvailable(); }))
        return false;
    enter();
    lock.unlock();
    tellSanitizer(&m_nestCount, Step::Tried);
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
    const std::thread::id owner = m_owner;
    return owner != std::thread::id() && owner != std::this_thread::get_id();
}

bool OglViewer::SceneLock::isAnyHeldByCallingThread()
{
    return levelsHeld > 0;
}

} // namespace Yx3d
