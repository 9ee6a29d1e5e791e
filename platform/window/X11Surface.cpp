#include "window/X11Surface.h"

#include "base/Log.h"

#include <X11/Xlib.h>

namespace Yx {
namespace {

Display* openDisplay()
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    // Xlib's own handler ends the program, for instance when the host has just destroyed a window.
    if (display)
        XSetErrorHandler([](Display*, XErrorEvent* error) {
            log(LogLevel::Warning,
                String::printf("X11 error %d in request %d.", error->error_code, error->request_code));
            return 0;
        });
    return display;
}

Display* display()
{
    static Display* const shared = openDisplay();
    return shared;
}

} // namespace

void* X11Surface::connection()
{
    return display();
}

SmartPtr<X11Surface> X11Surface::createWindow(Vec2i size)
{
    if (!display())
        return nullptr;
    const Window window = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, std::max(size.x, 1),
                                              std::max(size.y, 1), 0, 0, 0);
    XMapWindow(display(), window);
    XSync(display(), False);
    auto surface = make<X11Surface>(window);
    surface->m_ownsWindow = true;
    return surface;
}

X11Surface::~X11Surface()
{
    if (m_ownsWindow) {
        XDestroyWindow(display(), m_window);
        XFlush(display());
    }
}

Vec2i X11Surface::getSize() const
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!display() || !XGetGeometry(display(), m_window, &root, &x, &y, &width, &height, &border, &depth))
        return {1, 1};
    return {int(width), int(height)};
}

void X11Surface::resize(Vec2i size)
{
    if (display()) {
        XResizeWindow(display(), m_window, std::max(size.x, 1), std::max(size.y, 1));
        XSync(display(), False);
    }
}

Vec2i X11Surface::getPosition() const
{
    Vec2i screen;
    Window child;
    if (display())
        XTranslateCoordinates(display(), m_window, DefaultRootWindow(display()), 0, 0, &screen.x, &screen.y, &child);
    return screen;
}

} // namespace Yx
