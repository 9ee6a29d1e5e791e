#include "view3d/viewer/SceneLock.h"

namespace Yx3d {
namespace {

thread_local int levelsHeld = 0;

} // namespace

void OglViewer::SceneLock::lock()
{
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return isAvailable(); });
    enter();
}

bool OglViewer::SceneLock::tryLockFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_released.wait_for(lock, limit, [this] { return isAvailable(); }))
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
