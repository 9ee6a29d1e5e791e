/*
 * Destroys the window through a second display connection, where XSync makes the call wait until
 * the server has processed the request.
 */
#include "support/OtherProgram.h"

#include <X11/Xlib.h>
#include <stdexcept>

namespace Yx {

void destroyWindowAsAnotherProgram(unsigned long window)
{
    ::Display* other = XOpenDisplay(nullptr);
    if (!other)
        throw std::runtime_error("no X server");
    XDestroyWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);
}

} // namespace Yx
