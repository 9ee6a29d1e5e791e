#include "window/Event.h"

#include <mutex>

namespace Yx {
namespace {

// One lock for all events makes a wait on several of them atomic. It is held for a few instructions at a time.
constinit std::mutex eventMutex;

} // namespace

void Event::set()
{
    std::scoped_lock lock(eventMutex);
    m_set = true;
    for (auto* waiter : m_waiters)
        waiter->notify_one();
}

void Event::reset()
{
    std::scoped_lock lock(eventMutex);
    m_set = false;
}

bool Event::isSet() const
{
    std::scoped_lock lock(eventMutex);
    return m_set;
}

bool Event::consume()
{
    const bool wasSet = m_set;
    m_set = wasSet && m_reset == Reset::Manual;
    return wasSet;
}

std::optional<size_t> Event::waitAny(std::initializer_list<Event*> events, Timeout timeout)
{
    std::optional<size_t> index;
    const auto consumeFirst = [&] {
        for (size_t i = 0; i < events.size() && !index; ++i)
            if (events.begin()[i]->consume())
                index = i;
        return index.has_value();
    };

    std::unique_lock lock(eventMutex);
    std::condition_variable changed;
    for (Event* event : events)
        event->m_waiters.push_back(&changed);
    if (timeout)
        changed.wait_for(lock, *timeout, consumeFirst);
    else
        changed.wait(lock, consumeFirst);
    for (Event* event : events)
        std::erase(event->m_waiters, &changed);
    return index;
}

} // namespace Yx
