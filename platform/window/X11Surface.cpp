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
    return querySize().value_or(Vec2i(1, 1));
}

std::optional<Vec2i> X11Surface::querySize() const
{
    if (!display() || m_gone)
        return std::nullopt;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    // The only way for the request to fail is a window id that no longer names a window. The id may be given to a
    // new window later, so the surface stays gone.
    if (!XGetGeometry(display(), m_window, &root, &x, &y, &width, &height, &border, &depth)) {
        m_gone = true;
        return std::nullopt;
    }
    return Vec2i(int(width), int(height));
}

bool X11Surface::whileWindowExists(const std::function<void()>& use) const
{
    if (!display() || m_gone)
        return false;
    // While the server is grabbed it serves this connection alone, so the window cannot go between the question
    // and its use.
    XGrabServer(display());
    const bool exists = querySize().has_value();
    if (exists)
        use();
    XUngrabServer(display());
    XFlush(display());
    return exists;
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
