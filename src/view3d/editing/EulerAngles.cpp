/*
 * Converts between a matrix and the angles, position and scale factors of a transformation.
 * Splitting decomposes the matrix and reads two triples of angles off the rotation by following
 * where single axes go; chooseEulerAngles then picks the triple closer to angles that the caller
 * already has. Composing goes the other way, through scale, turn and translation in that order.
 * The functions work on their arguments alone and share no state.
 */
#include "view3d/editing/EulerAngles.h"

#include "model/LengthConverter.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegreesPerRadian = 57.29577951308232;

// Rounding can push the cosine of a unit vector slightly past 1, and acos would then give NaN.
double clampUnit(double x)
{
    return std::clamp(x, -1.0, 1.0);
}

/// acos of `cosine`, mirrored into (pi, 2 pi) where the sine's sign says so.
double fullAngle(double cosine, bool mirrored)
{
    // An angle of 0 is not mirrored, as that would give 2 pi, just outside the range.
    const double angle = std::acos(clampUnit(cosine));
    return angle != 0 && mirrored ? 2 * Pi - angle : angle;
}

/// The other angle that, with the other two swapped likewise, gives the same turn.
double opposite(double angle)
{
    return angle > Pi ? angle - Pi : angle + Pi;
}

bool isZeroAt5Places(double x)
{
    return std::round(x * 100000) == 0;
}

} // namespace

void eulerAnglesToMatrix(Mat4d<double>& matrix, const EulerAngles& angles)
{
    const Mat4d<double> turn = Mat4d<double>::rotation({1, 0, 0}, angles.x) *
                               Mat4d<double>::rotation({0, 1, 0}, angles.y) *
                               Mat4d<double>::rotation({0, 0, 1}, angles.z);
    for (size_t row = 0; row < 3; ++row) {
        matrix.setRow(row, turn.getRow(row));
        matrix.at(row, 3) = 0;
    }
    matrix.at(3, 3) = 1;
}

void matrixToEulerAngles(const Mat4d<double>& matrix, EulerAngles& first, EulerAngles& second)
{
    const Vec3d<double> u = matrix.transformDirection({1, 0, 0});
    // Near the z axis the x and y parts are mere rounding noise, so a direction normalized from
    // them would be arbitrary.
    if (isZeroAt5Places(u.x) && isZeroAt5Places(u.y) && isZeroAt5Places(1 - std::abs(u.z))) {
        // The x axis lies on z: only the sum of the turns about x and z counts, and all of it is put into z.
        const Vec3d<double> w = matrix.transformDirection({0, 1, 0});
        first = {0, u.z > 0 ? 3 * Pi / 2 : Pi / 2, fullAngle(w.y, w.x > 0)};
        second = first;
        return;
    }
    const Vec3d<double> p = Vec3d<double>(u.x, u.y, 0).normalized();
    // A turn of 90 degrees about z alone has u = (0, 1, 0): first becomes (0, 0, 90) and second
    // (180, 180, 270).
    first.z = fullAngle(p.x, p.y < 0);
    second.z = opposite(first.z);
    for (EulerAngles* triple : {&first, &second}) {
        // Undoing the turn about z leaves only the one about y, as a turn about x does not move
        // the x axis.
        const Vec3d<double> q = Mat4d<double>::rotation({0, 0, 1}, -triple->z).transformDirection(u);
        triple->y = fullAngle(q.x, q.z > 0);
    }
    Mat4d<double> inverse = matrix;
    inverse.invertRigid();
    const Vec3d<double> v = inverse.transformDirection({0, 0, 1});
    const Vec3d<double> n = Vec3d<double>(0, v.y, v.z).normalized();
    first.x = fullAngle(n.z, n.y < 0);
    second.x = opposite(first.x);
}

const EulerAngles& chooseEulerAngles(const EulerAngles& first, const EulerAngles& second, const EulerAngles& reference)
{
    int nearer = 0;
    for (size_t axis = 0; axis < 3; ++axis) {
        const double toFirst = std::abs(first[axis] * DegreesPerRadian - reference[axis] * DegreesPerRadian);
        const double toSecond = std::abs(second[axis] * DegreesPerRadian - reference[axis] * DegreesPerRadian);
        nearer += toFirst < toSecond;
    }
    // The result refers to one of the arguments, so both must outlive its use.
    return nearer >= 2 ? first : second;
}

} // namespace Yx3d

namespace Yx3d {

void splitTransform(const Mat4d<double>& matrix, TransformParts& parts, EulerAngles& secondAngles)
{
    Mat4d<double> scale, rotation;
    matrix.decompose(scale, rotation);
    for (size_t axis = 0; axis < 3; ++axis)
        parts.scale[axis] = Yx::roundToPlaces(scale.at(axis, axis), 5);
    parts.position = matrix.getTranslation();
    matrixToEulerAngles(rotation, parts.angles, secondAngles);
}

Mat4d<double> composeTransform(const TransformParts& parts)
{
    Mat4d<double> turn;
    eulerAnglesToMatrix(turn, parts.angles);
    // A factor of 0 would flatten the matrix and make it impossible to invert.
    const bool scaled = std::ranges::none_of(std::array{parts.scale.x, parts.scale.y, parts.scale.z},
                                             [](double factor) { return std::round(factor * 100000) == 0; });
    Mat4d<double> matrix = scaled ? Mat4d<double>::scaling(parts.scale) * turn : turn;
    matrix.setTranslation(parts.position);
    matrix.at(3, 3) = 1;
    return matrix;
}

} // namespace Yx3d
