/*
 * Counts the readers and the nested writes of a scan's points under a mutex, and lets waiting
 * threads check again after each release. PtDataAccessLock wraps one such hold and gives it back
 * when its scope ends.
 */
#include "points/scan/PtDataAccess.h"

#include <utility>

namespace Yx {

bool PtDataAccess::isFreeFor(LockAccessMode mode) const
{
    if (m_writes > 0)
        return m_writer == std::this_thread::get_id();
    // The caller's own reads count too, so asking to write while reading would wait for itself.
    // Waiting writers do not hold up new readers, which keeps nested reads from blocking.
    return mode == LockAccessMode::Read || m_reads == 0;
}

void PtDataAccess::enter(LockAccessMode mode)
{
    if (mode == LockAccessMode::Read) {
        ++m_reads;
    } else {
        ++m_writes;
        m_writer = std::this_thread::get_id();
    }
}

void PtDataAccess::acquireLock(LockAccessMode mode)
{
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return isFreeFor(mode); });
    enter(mode);
}

bool PtDataAccess::tryLock(LockAccessMode mode, double timeoutSeconds)
{
    std::unique_lock lock(m_mutex);
    if (!m_released.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return isFreeFor(mode); }))
        return false;
    enter(mode);
    return true;
}

void PtDataAccess::releaseLock(LockAccessMode mode)
{
    std::scoped_lock lock(m_mutex);
    --(mode == LockAccessMode::Read ? m_reads : m_writes);
    // Wakes all, as readers and writers wait on different conditions.
    m_released.notify_all();
}

PtDataAccessLock::PtDataAccessLock(PtDataAccess* access, Strategy strategy, Mode mode)
    : m_access(access), m_mode(mode), m_strategy(strategy)
{
    lockNoThrow();
}

bool PtDataAccessLock::lock()
{
    if (!m_access || m_held)
        return false;
    if (!lockNoThrow())
        throw std::runtime_error("The scan's points are in use.");
    return true;
}

bool PtDataAccessLock::lockNoThrow()
{
    if (!m_access || m_held)
        return false;
    if (m_strategy == Strategy::Wait)
        m_access->acquireLock(m_mode);
    // Wait already has the lock here, so tryLock is skipped; a second entry would never be
    // released.
    m_held =
        m_strategy == Strategy::Wait || m_access->tryLock(m_mode, m_strategy == Strategy::TryOnce ? 0 : TimeoutSeconds);
    m_status = m_held ? Status::Ok : Status::Failed;
    return m_held;
}

void PtDataAccessLock::unlock()
{
    // Clearing the flag first makes the destructor harmless after an explicit unlock.
    if (std::exchange(m_held, false))
        m_access->releaseLock(m_mode);
}

} // namespace Yx
