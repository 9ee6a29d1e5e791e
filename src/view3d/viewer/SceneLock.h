#pragma once

#include "view3d/viewer/OglViewer.h"

#include <condition_variable>
#include <optional>

namespace Yx3d {

/// A view's recursive lock, which can be waited for with a limit. Taken through AllocScene and AllocSceneRender.
class OglViewer::SceneLock {
public:
    void lock();
    bool tryLockFor(std::chrono::milliseconds limit);
    bool tryLock() { return tryLockFor({}); }
    void unlock();

    bool isHeldByCallingThread() const { return m_owner.load() == std::this_thread::get_id(); }
    bool isHeldByOtherThread() const;
    static bool isAnyHeldByCallingThread();

private:
    bool isAvailable() const { return !isHeldByOtherThread(); }
    /// Waits no longer than the limit, if there is one.
    bool enterWithin(std::optional<std::chrono::milliseconds> limit);
    void enter();

    std::mutex m_mutex;
    std::condition_variable m_released;
    std::atomic<std::thread::id> m_owner;
    int m_nestCount = 0;
};

} // namespace Yx3d
