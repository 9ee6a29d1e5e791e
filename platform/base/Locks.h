#pragma once

#include "base/Namespaces.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace Kw_1_1 {

/// Many readers or one writer: read with std::shared_lock, write with std::unique_lock.
using ReadWriteLock = std::shared_mutex;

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

/// Marks a scope in which the calling thread waits for another one. What the thread holds that others may need
/// meanwhile, such as its turn at a graphics driver that serves one thread at a time, is given up for the wait and
/// taken back afterwards. Wrap every wait that may last in one, but never one under a short lock: taking back may
/// itself wait.
class BlockingWait {
public:
    /// Something that a thread holds for a while, and need not hold while it waits.
    class Holding {
    public:
        virtual void giveUp() = 0;
        virtual void takeBack() = 0;

    protected:
        ~Holding() = default;
    };

    BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    ~BlockingWait();

    /// What the calling thread holds from now on; null when nothing.
    static void setHolding(Holding* holding);

private:
    Holding* m_givenUp;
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
