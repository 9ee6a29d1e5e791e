#pragma once

#include "base/Namespaces.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Kw_1_1 {

/// For a few instructions only. Not recursive: never notify or take another lock while holding it.
class SpinLock {
public:
    void lock()
    {
        while (m_held.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held = false;
};

/// A recursive lock that can tell its holder how often it holds it. Use it with std::scoped_lock.
class CriticalSection {
public:
    void lock();
    bool try_lock();
    void unlock();

    /// How many times the calling thread holds the lock.
    int depth() const { return m_owner.load() == std::this_thread::get_id() ? m_depth : 0; }
    bool isHeldByCallingThread() const { return depth() > 0; }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner;
    int m_depth = 0;
};

} // namespace Kw_1_1
