#pragma once

#include "base/Namespaces.h"

namespace Yx {

/// Key codes as they pass between host and library. Letters and digits are their upper-case ASCII codes.
namespace Key {
enum Code : unsigned {
    LeftButton = 0x01,
    RightButton = 0x02,
    MiddleButton = 0x04,
    Backspace = 0x08,
    Tab = 0x09,
    Return = 0x0D,
    Shift = 0x10,
    Control = 0x11,
    Alt = 0x12,
    Escape = 0x1B,
    Space = 0x20,
    PageUp = 0x21,
    PageDown = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Insert = 0x2D,
    Delete = 0x2E,
    Caret = 0x5E,
    Numpad0 = 0x60, ///< Numpad1 to Numpad9 follow.
    Multiply = 0x6A,
    Add = 0x6B,
    Subtract = 0x6D,
    Decimal = 0x6E,
    Divide = 0x6F,
    F1 = 0x70, ///< F2 to F12 follow.
    Plus = 0xBB,
    Comma = 0xBC,
    Minus = 0xBD,
    Period = 0xBE,
    Count = 0x100,
};
} // namespace Key

/// The buttons and modifiers that are held during a mouse event.
namespace MouseFlag {
enum Bit : unsigned {
    LeftButton = 0x01,
    RightButton = 0x02,
    Shift = 0x04,
    Control = 0x08,
    MiddleButton = 0x10,
};
} // namespace MouseFlag

/// One notch of the mouse wheel.
inline constexpr int WheelDelta = 120;

} // namespace Yx
