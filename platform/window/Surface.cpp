/*
 * Carries messages and cursor changes from a view to the owner of its surface. Posting queues a
 * message, wakes a thread blocked in takeMessage, then calls the owner's wake-up callback. Queue
 * and callback have separate mutexes.
 */
#include "window/Surface.h"

#include "window/Desktop.h"

namespace Yx {

constexpr size_t MaxQueuedMessages = 10'000;

Rect Surface::getClientRect() const
{
    const Vec2i size = getSize();
    return {0, 0, size.x, size.y};
}

Rect Surface::getWindowRect() const
{
    // The end lies one past the last pixel: position (100, 50) and size 640 x 480 give 100, 50,
    // 740, 530.
    const Vec2i first = getPosition(), end = first + getSize();
    return {first.x, first.y, end.x, end.y};
}

Vec2i Surface::getDpi() const
{
    return Desktop::the().getDpi();
}

void Surface::postMessage(const WindowMessage& message)
{
    {
        std::scoped_lock lock(m_messageMutex);
        if (m_messages.size() == MaxQueuedMessages)
            m_messages.pop_front();
        m_messages.push_back(message);
        m_messagePosted.notify_one();
    }
    // Called after the message lock is released, so the callback can take messages without a
    // deadlock.
    wakeOwner();
}

std::optional<WindowMessage> Surface::takeMessage(Event::Timeout timeout)
{
    std::unique_lock lock(m_messageMutex);
    const auto hasMessage = [this] { return !m_messages.empty(); };
    if (!timeout)
        m_messagePosted.wait(lock, hasMessage);
    else if (!m_messagePosted.wait_for(lock, *timeout, hasMessage))
        return std::nullopt;
    const WindowMessage message = m_messages.front();
    m_messages.pop_front();
    return message;
}

void Surface::setCursor(CursorShape shape)
{
    // The exchange yields the old cursor, so setting the same one again wakes nobody.
    if (m_cursor.exchange(shape.getId()) != shape.getId())
        wakeOwner();
}

void Surface::setWakeUp(std::function<void()> wakeUp)
{
    std::scoped_lock lock(m_wakeUpMutex);
    m_wakeUp = std::move(wakeUp);
}

void Surface::wakeOwner()
{
    // Held during the call, which makes setWakeUp wait for a running callback. The callback must
    // therefore not call setWakeUp or postMessage on this surface, as the mutex is not recursive.
    std::scoped_lock lock(m_wakeUpMutex);
    if (m_wakeUp)
        m_wakeUp();
}

} // namespace Yx
