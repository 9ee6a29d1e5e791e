#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "window/CursorShape.h"
#include "window/Event.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace Yx {

/// What a view posts to the owner of its surface.
struct WindowMessage {
    unsigned id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;

    bool operator==(const WindowMessage&) const = default;
};

/// Follows each refinement frame.
inline constexpr WindowMessage RefinementFrameMessage{0x40A, 5, 6};
/// Follows each new entry in the history of the view's camera, so that its owner can offer to go back.
inline constexpr WindowMessage CameraRememberedMessage{0x40B, 0, 0};

/// The window of a view: a GlContext draws to it, and its owner reads the messages posted to it. Counted, so make one
/// with `make`. Any thread.
class Surface : public BaseNode {
    KW_CLASS(Surface, BaseNode)
public:
    /// In pixels, at least 1 x 1.
    virtual Vec2i getSize() const = 0;
    /// A context follows at its next `makeCurrent`.
    virtual void resize(Vec2i size) = 0;
    /// Of the upper left pixel, in screen coordinates.
    virtual Vec2i getPosition() const = 0;
    /// True once the window has been found gone from under the surface, as when another program destroyed it.
    /// It never comes back, and nothing can be drawn to the surface any more.
    virtual bool isGone() const { return false; }

    Rect getClientRect() const;
    Rect getWindowRect() const;
    Vec2i clientToScreen(Vec2i pixel) const { return pixel + getPosition(); }
    Vec2i screenToClient(Vec2i screen) const { return screen - getPosition(); }
    /// Dots per inch, across and down.
    Vec2i getDpi() const;

    /// Never waits for the owner. When nobody reads them, only the latest messages are kept.
    void postMessage(const WindowMessage& message);
    /// The oldest message; empty when none arrives in time.
    std::optional<WindowMessage> takeMessage(Event::Timeout timeout = std::chrono::milliseconds(0));

    void setCursor(CursorShape shape);
    CursorShape getCursor() const { return m_cursor.load(); }

    /// Called, on the thread that did it, after a message was posted or the cursor changed. It should only wake the
    /// owner's event loop. Once this returns, the previous callback is not running and never runs again.
    void setWakeUp(std::function<void()> wakeUp);

private:
    void wakeOwner();

    std::mutex m_messageMutex;
    std::condition_variable m_messagePosted;
    std::deque<WindowMessage> m_messages;
    std::atomic<CursorId> m_cursor = CursorId::Arrow;
    std::mutex m_wakeUpMutex;
    std::function<void()> m_wakeUp;
};

} // namespace Yx
