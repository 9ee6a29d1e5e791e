/*
 * Converts a colour between its text and three integers. Parsing remembers whether the whole text
 * was read, separately from the numbers, and a colour is valid only if that and the range check
 * both hold.
 */
#include "model/Color.h"

#include <charconv>

namespace Yx {

bool Color::setFromString(const String& text)
{
    const std::string utf8 = text.utf8();
    const char* position = utf8.data();
    const char* const end = position + utf8.size();
    int components[3] = {0, 0, 0};
    m_parsed = true;
    for (int i = 0; i < 3; ++i) {
        while (position < end && (*position == ' ' || (i > 0 && *position == ',')))
            ++position;
        // On an error from_chars leaves the component at 0, so "10, x" yields 10, 0, 0 and an
        // invalid colour.
        const auto [next, error] = std::from_chars(position, end, components[i]);
        if (error != std::errc()) {
            m_parsed = false;
            break;
        }
        position = next;
    }
    while (position < end && *position == ' ')
        ++position;
    // Anything left over also invalidates the text: "1, 2, 3, 4" stops at the third comma.
    m_parsed = m_parsed && position == end;
    m_rgb = {components[0], components[1], components[2]};
    return isValidColor();
}

String Color::string() const
{
    return String::printf("%d, %d, %d", m_rgb.x, m_rgb.y, m_rgb.z);
}

bool Color::isValidColor() const
{
    const auto inRange = [](int component) { return component >= 0 && component <= 255; };
    return m_parsed && inRange(m_rgb.x) && inRange(m_rgb.y) && inRange(m_rgb.z);
}

Vec3f Color::vec3df() const
{
    return Vec3f(float(m_rgb.x), float(m_rgb.y), float(m_rgb.z)) / 255.0f;
}

} // namespace Yx
