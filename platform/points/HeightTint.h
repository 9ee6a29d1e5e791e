#pragma once

#include "base/Vec.h"

#include <array>
#include <cstdint>

namespace Yx {

/// For clouds without colours: from slate blue over green and sand to clay.
inline Rgb8 tintForHeight(double height, double low, double high)
{
    static constexpr std::array<Vec3d<double>, 4> Stops{
        {{84, 116, 160}, {112, 170, 156}, {222, 204, 146}, {222, 150, 112}}};
    const double range = high - low;
    const double place = (range > 0 ? std::clamp((height - low) / range, 0.0, 1.0) : 0.5) * (Stops.size() - 1);
    const size_t below = std::min<size_t>(place, Stops.size() - 2);
    const Vec3d<double> tint = Stops[below] + (Stops[below + 1] - Stops[below]) * (place - below);
    return {uint8_t(tint.x), uint8_t(tint.y), uint8_t(tint.z)};
}

} // namespace Yx
