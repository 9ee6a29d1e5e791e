#pragma once

#include <cmath>

namespace Yx3d {

/// What the property dialogs show of a length, an angle or a scale: the fraction rounded to `places` decimals, halves
/// away from zero, the integer part left as it is, so that large values lose nothing to the rounding.
inline double roundToPlaces(double value, int places)
{
    const double magnitude = std::abs(value);
    const double whole = std::floor(magnitude);
    const double scale = std::pow(10.0, places);
    const double rounded = whole + std::round((magnitude - whole) * scale) / scale;
    return value < 0 ? -rounded : rounded;
}

} // namespace Yx3d
