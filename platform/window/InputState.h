#pragma once

#include "base/Vec.h"
#include "window/Keys.h"

namespace Yx {

/// Which keys and buttons are down, and where the cursor is. The host (or a test) feeds it before it delivers each
/// event, so the two always agree. Any thread.
class InputState {
public:
    /// False for a code that is no key.
    static bool isKeyDown(unsigned key);
    static void setKeyDown(unsigned key, bool down);
    /// For a window that loses the focus and will not hear the releases.
    static void releaseAll();

    /// The buttons, Shift and Control as MouseFlag bits.
    static unsigned getMouseFlags();
    static void setMouseFlags(unsigned flags);

    /// In screen coordinates.
    static Vec2i getCursorPos();
    /// Records where the user has put the cursor.
    static void setCursorPos(Vec2i screen);
    /// Moves the cursor on the desktop too.
    static void warpCursor(Vec2i screen);
};

} // namespace Yx
