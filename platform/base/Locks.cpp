/*
 * A thread-local pointer names what the thread holds, so that a contended `CriticalSection` can
 * give it up before it blocks.
 */
#include "base/Locks.h"

#include <utility>

namespace Kw_1_1 {
namespace {

thread_local BlockingWait::Holding* heldByThread = nullptr;

} // namespace

// Clearing the pointer makes a nested wait give up nothing.
BlockingWait::BlockingWait() : m_givenUp(std::exchange(heldByThread, nullptr))
{
    if (m_givenUp)
        m_givenUp->giveUp();
}

BlockingWait::~BlockingWait()
{
    if (m_givenUp) {
        m_givenUp->takeBack();
        heldByThread = m_givenUp;
    }
}

void BlockingWait::setHolding(Holding* holding)
{
    heldByThread = holding;
}

void CriticalSection::lock()
{
    if (!isHeldByCallingThread()) {
        // An uncontended lock costs the thread nothing that it holds.
        if (!m_mutex.try_lock()) {
            const BlockingWait wait;
            m_mutex.lock();
        }
        m_owner = std::this_thread::get_id();
    }
    ++m_depth;
}

bool CriticalSection::try_lock()
{
    if (!isHeldByCallingThread()) {
        if (!m_mutex.try_lock())
            return false;
        m_owner = std::this_thread::get_id();
    }
    ++m_depth;
    return true;
}

void CriticalSection::unlock()
{
    if (--m_depth == 0) {
        // Cleared before the release, or it could wipe the next owner's id.
        m_owner = std::thread::id();
        m_mutex.unlock();
    }
}

} // namespace Kw_1_1
