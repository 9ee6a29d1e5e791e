#pragma once

#include "base/Namespaces.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Yx {

/// Guards the points of one scan: many readers, or one writer. A thread may nest reads, and anything within a write;
/// it must not ask to write while it reads. Taken through PtDataAccessLock, after the model lock if at all.
class PtDataAccess {
public:
    enum class LockAccessMode { Read = 1, Write = 2 };

    void acquireLock(LockAccessMode mode);
    bool tryLock(LockAccessMode mode, double timeoutSeconds = 0);
    void releaseLock(LockAccessMode mode);

private:
    bool isFreeFor(LockAccessMode mode) const;
    void enter(LockAccessMode mode);

    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_reads = 0, m_writes = 0;
    std::thread::id m_writer;
};

/// Holds a scan's points for a scope. The constructor never throws: ask `isLocked` before touching them.
class PtDataAccessLock {
public:
    using Mode = PtDataAccess::LockAccessMode;
    enum class Strategy { Wait = 0, TryOnce = 1, TryThenTimeout = 2 };
    enum class Status { Ok = 0, Failed = 0x8001 };
    static constexpr double TimeoutSeconds = 5;

    /// `access` may be null, and is then not locked.
    PtDataAccessLock(PtDataAccess* access, Strategy strategy, Mode mode = Mode::Read);
    PtDataAccessLock(const PtDataAccessLock&) = delete;
    ~PtDataAccessLock() { unlock(); }

    /// False when there is nothing to lock or it is held already. Throws std::runtime_error when it cannot be had.
    bool lock();
    /// The same, but a failure sets the status.
    bool lockNoThrow();
    void unlock();

    bool isLocked() const { return m_held; }
    Status getStatus() const { return m_status; }

private:
    PtDataAccess* m_access;
    Mode m_mode;
    Strategy m_strategy;
    bool m_held = false;
    Status m_status = Status::Ok;
};

} // namespace Yx
