#pragma once

#include "window/Surface.h"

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
    Vec2i getSize() const override;
    void resize(Vec2i size) override;
    Vec2i getPosition() const override;

private:
    const WindowId m_window;
    bool m_ownsWindow = false;
};

} // namespace Yx
