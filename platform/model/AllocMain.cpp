/*
 * Takes and gives up the recursive locks of models by scope. An AllocMain's flag covers the one
 * level that it took itself, while the context's count also shows the levels taken by others.
 */
#include "model/AllocMain.h"

#include "model/Models.h"

namespace Yx {

AllocMain::AllocMain() : AllocMain(true, Models::theContext()) {}

AllocMain::AllocMain(bool wait, SmartPtr<ModelContext> context) : m_context(std::move(context))
{
    if (wait)
        lock();
    else
        m_locked = m_context && m_context->modelLock().try_lock();
}

AllocMain::~AllocMain()
{
    release();
}

void AllocMain::lock()
{
    // A second call adds no level. Without a context the flag stays false, so release never
    // reaches the null pointer.
    if (m_context && !std::exchange(m_locked, true))
        m_context->modelLock().lock();
}

void AllocMain::release()
{
    if (std::exchange(m_locked, false))
        m_context->modelLock().unlock();
}

bool AllocMain::isHeldFurtherUp() const
{
    // Its own level is discounted: holding one, a count of 2 means a caller holds the lock too, a
    // count of 1 does not.
    return m_context && m_context->getLockCount() > (m_locked ? 1 : 0);
}

bool holdsModelLock()
{
    const auto context = Models::theContext();
    return context && context->getLockCount() > 0;
}

ReleaseAllocMain::ReleaseAllocMain(AllocMain& lock) : m_lock(lock.isLocked() ? &lock : nullptr)
{
    lock.release();
}

ReleaseAllocMain::ReleaseAllocMain() : m_context(Models::theContext())
{
    // The context and the number of levels are remembered, so the destructor restores the same
    // depth on the same model, even if another has become current.
    for (; m_context && m_context->getLockCount() > 0; ++m_levels)
        m_context->modelLock().unlock();
}

ReleaseAllocMain::~ReleaseAllocMain()
{
    if (m_lock)
        m_lock->lock();
    for (; m_levels > 0; --m_levels)
        m_context->modelLock().lock();
}

AllocMainAll::AllocMainAll()
{
    for (const auto& context : Models::the()->getContexts())
        m_locks.emplace_back(true, context);
}

ThreadLocalStorage& ThreadLocalStorage::the()
{
    thread_local ThreadLocalStorage data;
    return data;
}

} // namespace Yx
