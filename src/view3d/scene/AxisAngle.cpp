#include "view3d/scene/AxisAngle.h"

#include <numbers>

namespace Yx3d {
namespace {

double signOf(double value)
{
    return value >= 0 ? 1 : -1;
}

double rootOrZero(double value)
{
    return value > 0 ? std::sqrt(value) : 0;
}

} // namespace

void matrixToAxisAngle(const Mat4d<double>& m, Vec4d<double>& out)
{
    // R(i, j) is row i, column j of the rotation as it acts on column vectors: the matrix's row j, column i.
    const auto R = [&](size_t i, size_t j) { return m.at(j, i); };
    const Vec3d<double> w(R(2, 1) - R(1, 2), R(0, 2) - R(2, 0), R(1, 0) - R(0, 1));
    const double angle = std::atan2(w.length(), R(0, 0) + R(1, 1) + R(2, 2) - 1);
    out.w = angle;
    if (angle <= std::numbers::pi / 2) {
        // The skew part is exact enough for small angles.
        const Vec3d<double> axis = w.normalized();
        out.x = axis.x, out.y = axis.y, out.z = axis.z;
        return;
    }
    // Near a half turn the skew part vanishes; the diagonal gives the axis, and the skew part its signs.
    const double c = std::cos(angle), t = 1 - c;
    double x = signOf(w.x) * rootOrZero((R(0, 0) - c) / t);
    double y = signOf(w.y) * rootOrZero((R(1, 1) - c) / t);
    double z = signOf(w.z) * rootOrZero((R(2, 2) - c) / t);
    if (std::abs(x) >= std::abs(y) && std::abs(x) >= std::abs(z)) {
        y = (R(1, 0) + R(0, 1)) / (2 * x * t);
        z = (R(2, 0) + R(0, 2)) / (2 * x * t);
    } else if (std::abs(z) > std::abs(y)) {
        x = (R(2, 0) + R(0, 2)) / (2 * z * t);
        y = (R(2, 1) + R(1, 2)) / (2 * z * t);
    } else {
        x = (R(1, 0) + R(0, 1)) / (2 * y * t);
        z = (R(2, 1) + R(1, 2)) / (2 * y * t);
    }
    out.x = x, out.y = y, out.z = z;
}

} // namespace Yx3d
