#include "base/Locks.h"

namespace Kw_1_1 {

void CriticalSection::lock()
{
    if (!isHeldByCallingThread()) {
        m_mutex.lock();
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
        m_owner = std::thread::id();
        m_mutex.unlock();
    }
}

} // namespace Kw_1_1
