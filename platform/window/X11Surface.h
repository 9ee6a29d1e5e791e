#pragma once

#include "window/Surface.h"

#include <atomic>
#include <functional>
#include <optional>

namespace Yx {

/// A native window. The surface only draws to it; its input goes to the toolkit that made it.
class X11Surface : public Surface {
    KW_CLASS(X11Surface, Surface)
public:
    using WindowId = unsigned long;

    /// A window of the host, such as a native widget's. It must exist for as long as a context draws to it.
    explicit X11Surface(WindowId window) : m_window(window) {}
    /// Shows a plain window of its own; null without a display.
    static SmartPtr<X11Surface> createWindow(Vec2i size);
    ~X11Surface() override;

    /// The library's own connection to the X server (a `Display*`), or null.
    static void* connection();

    WindowId getWindowId() const { return m_window; }
    /// {1, 1} once the window is gone.
    Vec2i getSize() const override;
    void resize(Vec2i size) override;
    Vec2i getPosition() const override;
    bool isGone() const override { return m_gone; }

    /// Runs `use` while no other program can destroy the window, unless it is gone already: a driver handed a window
    /// that has gone may crash. False when `use` did not run. Any thread; `use` must not wait for another program.
    bool whileWindowExists(const std::function<void()>& use) const;

private:
    /// Empty, and the surface gone, when the window is.
    std::optional<Vec2i> querySize() const;

    const WindowId m_window;
    bool m_ownsWindow = false;
    mutable std::atomic<bool> m_gone = false;
};

} // namespace Yx
