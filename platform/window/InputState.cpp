/*
 * Holds the state of keys and cursor for the whole process in atomics, so any thread may read or
 * write without a lock. Mouse flags are not stored apart: they are worked out from the key table
 * and written back into it, so both views agree.
 */
#include "window/InputState.h"

#include "window/Desktop.h"

#include <array>
#include <atomic>

namespace Yx {
namespace {

constinit std::array<std::atomic<bool>, Key::Count> keysDown{};
constinit std::atomic<Vec2i> cursorPos = Vec2i();

// The two numberings differ, so bits cannot be copied across: 0x10 is the middle button as a flag
// but Shift as a key.
constexpr std::pair<MouseFlag::Bit, Key::Code> FlagKeys[] = {{MouseFlag::LeftButton, Key::LeftButton},
                                                             {MouseFlag::RightButton, Key::RightButton},
                                                             {MouseFlag::MiddleButton, Key::MiddleButton},
                                                             {MouseFlag::Shift, Key::Shift},
                                                             {MouseFlag::Control, Key::Control}};

} // namespace

bool InputState::isKeyDown(unsigned key)
{
    return key < keysDown.size() && keysDown[key];
}

void InputState::setKeyDown(unsigned key, bool down)
{
    if (key < keysDown.size())
        keysDown[key] = down;
}

void InputState::releaseAll()
{
    for (auto& down : keysDown)
        down = false;
}

unsigned InputState::getMouseFlags()
{
    unsigned flags = 0;
    for (const auto& [flag, key] : FlagKeys)
        if (keysDown[key])
            flags |= flag;
    return flags;
}

void InputState::setMouseFlags(unsigned flags)
{
    // Also releases what is absent from the flags: 0x05 presses the left button and Shift, and
    // lifts the right button, the middle button and Control. Other keys keep their state.
    for (const auto& [flag, key] : FlagKeys)
        keysDown[key] = flags & flag;
}

Vec2i InputState::getCursorPos()
{
    return cursorPos;
}

void InputState::setCursorPos(Vec2i screen)
{
    cursorPos = screen;
}

void InputState::warpCursor(Vec2i screen)
{
    // Recorded first, so getCursorPos already gives the new place while the desktop moves the
    // cursor.
    setCursorPos(screen);
    Desktop::the().moveCursor(screen);
}

} // namespace Yx
