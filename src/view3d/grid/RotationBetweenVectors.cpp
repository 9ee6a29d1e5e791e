/*
 * Takes the axis from the cross product and the angle from its length and the dot product, with a
 * branch of its own for parallel vectors.
 */
#include "view3d/grid/RotationBetweenVectors.h"

#include <numbers>

namespace Yx3d {

double calcRotationBetweenVectors(Mat4d<double>& m, const Vec3d<double>& from, const Vec3d<double>& to)
{
    const Vec3d<double> across = from.cross(to);
    const double sine = across.length();
    // Below a sine of 0.000005 the cross product is too short to give an axis.
    if (std::round(sine * 100000) == 0) {
        if (from.dot(to) >= 0) {
            m.resetRotation();
            return 0;
        }
        // Any axis across `from` will do; this one is the furthest from it of the three.
        Vec3d<double> helper(0, 1, 0);
        double nearest = std::abs(from.y);
        if (std::abs(from.y) > std::abs(from.x))
            helper = {1, 0, 0}, nearest = std::abs(from.x);
        if (std::abs(from.z) < nearest)
            helper = {0, 0, 1};
        m.setRotation(from.cross(helper).normalized(), std::numbers::pi);
        return std::numbers::pi;
    }

    const double s = std::clamp(sine, -1.0, 1.0), c = std::clamp(from.dot(to), -1.0, 1.0);
    double angle = 0;
    // Inverse sine and cosine lose precision near 1, so the smaller value is used: s = 0.6, c =
    // -0.8 gives pi - asin(0.6), about 2.498.
    if (std::abs(c) <= std::abs(s))
        angle = s < 0 ? -std::acos(c) : std::acos(c);
    else
        angle = c < 0 ? std::numbers::pi - std::asin(s) : std::asin(s);
    m.setRotation(across / sine, angle);
    return angle;
}

} // namespace Yx3d
