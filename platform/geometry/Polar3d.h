#pragma once

#include "base/Vec.h"

namespace Yx {

/// Spherical coordinates, in radians.
template <class T>
struct Polar3d {
    T r{};     ///< Distance from the origin.
    T phi{};   ///< Azimuth from +x towards +y, 0 to 2π.
    T theta{}; ///< Angle from +z, 0 to π.

    constexpr bool operator==(const Polar3d&) const = default;

    /// Both angles are 0 at the origin, and the azimuth is 0 on the z axis.
    static Polar3d fromCartesian(const Vec3d<T>& v)
    {
        constexpr T Negligible = T(0.5e-5), Pi = std::numbers::pi_v<T>;
        const T distance = v.length(), fromAxis = std::sqrt(v.x * v.x + v.y * v.y);
        if (distance < Negligible)
            return {distance, 0, 0};
        if (fromAxis < Negligible * distance)
            return {distance, 0, v.z > 0 ? 0 : Pi};
        const T azimuth = std::atan2(v.y, v.x);
        return {distance, azimuth < 0 ? azimuth + 2 * Pi : azimuth, std::atan2(fromAxis, v.z)};
    }

    Vec3d<T> toCartesian() const
    {
        const T fromAxis = r * std::sin(theta);
        return {fromAxis * std::cos(phi), fromAxis * std::sin(phi), r * std::cos(theta)};
    }

    /// Whether a unit vector points far enough from both poles to have an azimuth.
    static bool isOffZAxis(const Vec3d<T>& direction, T tolerance)
    {
        return std::abs(std::abs(direction.z) - 1) >= tolerance;
    }
};

} // namespace Yx
