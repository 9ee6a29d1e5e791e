#include "view3d/export/AxisAngle.h"

#include <numbers>

namespace Yx3d {

void matrixToAxisAngle(const Mat4d<double>& m, Vec4d<double>& out)
{
    // Element (i, j) of the rotation as it acts on column vectors; Mat4d keeps its transpose.
    const auto r = [&](int i, int j) { return m.at(size_t(j), size_t(i)); };
    const Vec3d<double> skew(r(2, 1) - r(1, 2), r(0, 2) - r(2, 0), r(1, 0) - r(0, 1));
    const double angle = std::atan2(skew.length(), r(0, 0) + r(1, 1) + r(2, 2) - 1);
    out.w = angle;
    if (angle <= std::numbers::pi / 2) {
        const Vec3d<double> axis = skew.normalized();
        out.x = axis.x, out.y = axis.y, out.z = axis.z;
        return;
    }

    // Near a half turn the skew part vanishes, and the diagonal says more.
    const double c = std::cos(angle), t = 1 - c;
    const auto component = [&](double sign, double diagonal) {
        const double squared = (diagonal - c) / t;
        return (sign >= 0 ? 1 : -1) * (squared > 0 ? std::sqrt(squared) : 0);
    };
    double x = component(skew.x, r(0, 0)), y = component(skew.y, r(1, 1)), z = component(skew.z, r(2, 2));
    if (std::abs(x) >= std::abs(y) && std::abs(x) >= std::abs(z)) {
        y = (r(1, 0) + r(0, 1)) / (2 * x * t);
        z = (r(2, 0) + r(0, 2)) / (2 * x * t);
    } else if (std::abs(z) > std::abs(y)) {
        x = (r(2, 0) + r(0, 2)) / (2 * z * t);
        y = (r(2, 1) + r(1, 2)) / (2 * z * t);
    } else {
        x = (r(1, 0) + r(0, 1)) / (2 * y * t);
        z = (r(2, 1) + r(1, 2)) / (2 * y * t);
    }
    out.x = x, out.y = y, out.z = z;
}

} // namespace Yx3d
