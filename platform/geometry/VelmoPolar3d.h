#pragma once

#include "geometry/Polar3d.h"

#include <cmath>

namespace Yx {

/// A direction in the angles of a panorama: `h` grows clockwise seen from +z, from 0 to 2π (a turn less the azimuth),
/// and `v` is the elevation, from −π/2 at the nadir to π/2 at the zenith. Single precision, as the panorama works.
template <class T>
struct VelmoPolar3d {
    T r{}; ///< Distance from the origin.
    T h{};
    T v{};

    static VelmoPolar3d fromCartesian(const Vec3d<T>& p)
    {
        VelmoPolar3d polar;
        polar.setFromCartesian(p);
        return polar;
    }

    void setFromCartesian(const Vec3d<T>& p)
    {
        constexpr T Pi = std::numbers::pi_v<T>;
        r = p.length();
        h = v = 0;
        if (std::round(r * T(100000)) == 0)
            return;
        const T s = p.z / r;
        v = std::asin(s);
        if (std::round((1 - std::abs(s)) * T(1e9)) == 0) {
            v = p.z < 0 ? -Pi / 2 : Pi / 2;
            return;
        }
        // Both are the cosine and the sine of the turn measured clockwise, so either fixes it.
        const T c = std::cos(v), a = -p.y / r / c, b = p.x / r / c;
        if (std::abs(a) > std::abs(b)) {
            h = std::acos(std::clamp(b, T(-1), T(1)));
            if (p.y > 0)
                h = 2 * Pi - h;
        } else {
            h = std::asin(std::clamp(a, T(-1), T(1)));
            if (p.x < 0)
                h = Pi - h;
            if (h < 0)
                h += 2 * Pi;
        }
    }

    /// From the azimuth and the angle from +z.
    void setFromPolar(const Polar3d<T>& q)
    {
        r = q.r;
        h = T(6.2831855) - q.phi;
        v = T(1.5707964) - q.theta;
    }

    Vec3d<T> toCartesian() const
    {
        const T across = r * std::cos(v);
        return {across * std::cos(h), -across * std::sin(h), r * std::sin(v)};
    }
};

} // namespace Yx
