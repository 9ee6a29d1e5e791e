#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"

#include <cstdint>

namespace Yx {

/// One cell of a scan's grid: a position in the scan's frame with either a colour or an intensity.
struct ScanPt {
    static constexpr uint16_t MaxIntensity = 4095;

    Vec3f position; ///< Zero where the ray met nothing.
    Rgb8 color;     ///< Without a colour of its own, the first two bytes hold the intensity.
    bool hasColor = false;

    static ScanPt withColor(const Vec3f& position, Rgb8 color) { return {position, color, true}; }
    static ScanPt withIntensity(const Vec3f& position, uint16_t intensity)
    {
        return {position, {uint8_t(intensity), uint8_t(intensity >> 8), 0}, false};
    }

    bool isValid() const { return position != Vec3f(); }

    /// Of a coloured point, its lightness on the same scale.
    uint16_t getIntensity() const
    {
        const auto [darkest, brightest] = std::minmax({color.r, color.g, color.b});
        return uint16_t(hasColor ? (darkest + brightest) * 8 : color.r | color.g << 8);
    }
};

/// A point whose place is kept in double precision, as some walks hand them over.
struct ScanPtD {
    Vec3d<double> position;
    Rgb8 color;
    bool hasColor = false;
};

/// Turns intensities into greys. Immutable.
class MapColor : public BaseNode {
public:
    /// `black` and `white` are the intensities at which the ramp starts and ends.
    explicit MapColor(uint16_t black = 0, uint16_t white = ScanPt::MaxIntensity)
        : m_black(black), m_range(std::max(white - black, 1))
    {}

    uint8_t getGrey(uint16_t intensity) const
    {
        return uint8_t((std::clamp(intensity - m_black, 0, m_range) * 255 + m_range / 2) / m_range);
    }

    /// The point's own colour, or else its grey.
    Rgb8 getColor(const ScanPt& point) const
    {
        if (point.hasColor)
            return point.color;
        const uint8_t grey = getGrey(point.getIntensity());
        return {grey, grey, grey};
    }

private:
    int m_black, m_range;
};

} // namespace Yx
