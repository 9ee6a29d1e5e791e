#pragma once

#include "view3d/Yx3d.h"
#include "window/OffscreenSurface.h"

namespace Yx3d {

/// The channels that stand out from the grey of a highlight, in any of the pixels: "r", "rg", "b"; empty for grey.
inline std::string hueOf(const Yx::Frame& frame)
{
    bool red = false, green = false, blue = false;
    for (const Rgba8 pixel : frame.pixels) {
        const int floor = std::min({pixel.r, pixel.g, pixel.b}) + 20;
        red |= pixel.r > floor, green |= pixel.g > floor, blue |= pixel.b > floor;
    }
    return std::string(red ? "r" : "") + (green ? "g" : "") + (blue ? "b" : "");
}

inline std::string hueOf(Rgba8 color)
{
    return hueOf(Yx::Frame{{1, 1}, {color}});
}

} // namespace Yx3d
