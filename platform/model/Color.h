#pragma once

#include "base/String.h"
#include "base/Vec.h"

namespace Yx {

/// A colour of three components from 0 to 255, kept in an attribute by its text form "r, g, b". A colour that was
/// read from a text need not be valid: its components can lie outside that range, or the text was no colour at all.
class Color {
public:
    Color() = default;
    Color(int red, int green, int blue) : m_rgb{red, green, blue}, m_parsed(true) {}

    /// Reads the text form; false, and the components that could be read, for a text that is no colour.
    bool setFromString(const String& text);
    String string() const;

    /// Read or made whole, with every component in range.
    bool isValidColor() const;
    int red() const { return m_rgb.x; }
    int green() const { return m_rgb.y; }
    int blue() const { return m_rgb.z; }
    /// Each component divided by 255, also where it is out of range.
    Vec3f vec3df() const;

private:
    Vec3d<int> m_rgb{0, 0, 0};
    bool m_parsed = false;
};

} // namespace Yx
