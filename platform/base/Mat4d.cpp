/*
 * Builds, multiplies, inverts and splits 4 x 4 transformations of row vectors, with the image of
 * one axis in each of the first three rows. `invert` works in place: each round takes a pivot from
 * `findPivot`, swaps it onto the diagonal and clears its column with `eliminate`; the row swaps
 * are undone as column swaps at the end. `decompose` takes the scale from the row lengths and
 * makes up directions for rows of length 0.
 */
#include "base/Mat4d.h"

#include <optional>
#include <utility>

namespace Kw_1_1 {
namespace {

struct Pivot {
    size_t row = 0, column = 0;
};

/// The largest element outside the used rows and columns. Among nearly equal ones the first wins.
template <class T>
std::optional<Pivot> findPivot(const Mat4d<T>& matrix, const std::array<bool, 4>& used)
{
    // Absolute, not relative to the matrix. `best` starts at 0, so even the first candidate must
    // exceed this, and when nothing left does, the matrix counts as singular: a float scaling by
    // 1e-10 has no inverse here.
    constexpr T tolerance = std::is_same_v<T, float> ? T(1e-9) : T(1e-15);
    std::optional<Pivot> pivot;
    T best = 0;
    for (size_t row = 0; row < 4; ++row) {
        for (size_t column = 0; column < 4; ++column) {
            const T size = std::abs(matrix.at(row, column));
            if (!used[row] && !used[column] && size - best > tolerance) {
                best = size;
                pivot = {row, column};
            }
        }
    }
    return pivot;
}

/// One Gauss-Jordan step on the diagonal element `index`, building the inverse in place.
template <class T>
void eliminate(Mat4d<T>& matrix, size_t index)
{
    // The 1 put in the pivot's place belongs to the inverse, which grows in the columns already
    // reduced. It must go in before the scaling: a pivot of 4 becomes 1 and then 0.25.
    const T reciprocal = 1 / std::exchange(matrix.at(index, index), 1);
    for (size_t column = 0; column < 4; ++column)
        matrix.at(index, column) *= reciprocal;

    for (size_t row = 0; row < 4; ++row) {
        if (row == index)
            continue;
        const T factor = std::exchange(matrix.at(row, index), 0);
        for (size_t column = 0; column < 4; ++column)
            matrix.at(row, column) -= matrix.at(index, column) * factor;
    }
}

template <class T>
Vec3d<T> perpendicularTo(const Vec3d<T>& unit)
{
    const Vec3d<T> up(0, 0, 1);
    const Vec3d<T> helper = up.angle(unit) < std::numbers::pi_v<T> / 4 ? Vec3d<T>(1, 0, 0) : up;
    return (helper - unit * helper.dot(unit)).normalized();
}

} // namespace

template <class T>
const Mat4d<T>& Mat4d<T>::identity()
{
    static constexpr Mat4d matrix;
    return matrix;
}

template <class T>
Mat4d<T> Mat4d<T>::fromAxes(const Vec3d<T>& x, const Vec3d<T>& y, const Vec3d<T>& z, const Vec3d<T>& origin)
{
    return Mat4d({x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, origin.x, origin.y, origin.z, 1});
}

template <class T>
Mat4d<T> Mat4d<T>::translation(const Vec3d<T>& offset)
{
    return fromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, offset);
}

template <class T>
Mat4d<T> Mat4d<T>::scaling(const Vec3d<T>& factors)
{
    return fromAxes({factors.x, 0, 0}, {0, factors.y, 0}, {0, 0, factors.z});
}

template <class T>
Mat4d<T> Mat4d<T>::rotation(const Vec3d<T>& axis, T angle)
{
    Mat4d matrix;
    matrix.setRotation(axis, angle);
    return matrix;
}

template <class T>
Mat4d<T> Mat4d<T>::operator*(const Mat4d& then) const
{
    Mat4d product;
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < 4; ++j) {
            product.at(i, j) = at(i, 0) * then.at(0, j) + at(i, 1) * then.at(1, j) + at(i, 2) * then.at(2, j) +
                               at(i, 3) * then.at(3, j);
        }
    }
    return product;
}

template <class T>
bool Mat4d<T>::invert()
{
    std::array<bool, 4> used{};
    std::array<Pivot, 4> pivots;
    for (Pivot& step : pivots) {
        const auto pivot = findPivot(*this, used);
        if (!pivot)
            return false;
        step = *pivot;
        // One flag serves for row and column, since the swap below brings the pivot's row to the
        // row numbered like its column.
        used[step.column] = true;
        for (size_t column = 0; column < 4; ++column)
            std::swap(at(step.row, column), at(step.column, column));
        eliminate(*this, step.column);
    }

    // Each swap of two rows above has swapped the same two columns of the inverse.
    for (auto step = pivots.rbegin(); step != pivots.rend(); ++step) {
        for (size_t row = 0; row < 4; ++row)
            std::swap(at(row, step->row), at(row, step->column));
    }
    return true;
}

template <class T>
Mat4d<T> Mat4d<T>::inverted() const
{
    Mat4d inverse = *this;
    return inverse.invert() ? inverse : Mat4d();
}

template <class T>
void Mat4d<T>::invertRigid()
{
    std::swap(at(0, 1), at(1, 0));
    std::swap(at(0, 2), at(2, 0));
    std::swap(at(1, 2), at(2, 1));
    // The inverse of p R + t is (p - t) R', so the old translation has to go through the rows
    // already transposed; before the swaps it would be turned the wrong way.
    setTranslation(-transformDirection(getTranslation()));
}

template <class T>
Mat4d<T> Mat4d<T>::transposed() const
{
    Mat4d result;
    for (size_t i = 0; i < 16; ++i)
        result[i] = at(i % 4, i / 4);
    return result;
}

template <class T>
void Mat4d<T>::resetRotation()
{
    for (size_t row = 0; row < 3; ++row)
        setRow(row, identity().getRow(row));
}

template <class T>
void Mat4d<T>::setRotation(const Vec3d<T>& axis, T angle)
{
    Vec3d<T> unit = axis;
    if (!unit.normalize())
        return resetRotation();

    // Rodrigues: R = c I + (1 - c) u u' + s [u]x
    const auto [x, y, z] = unit;
    const T s = std::sin(angle), c = std::cos(angle), t = 1 - c;
    // Rows are the images of the axes, so the sines have the opposite signs to the column-vector
    // formula: a quarter turn about z makes row 0 (0, 1, 0), which sends x to y.
    setRow(0, {t * x * x + c, t * x * y + s * z, t * x * z - s * y});
    setRow(1, {t * x * y - s * z, t * y * y + c, t * y * z + s * x});
    setRow(2, {t * x * z + s * y, t * y * z - s * x, t * z * z + c});
    m[3] = m[7] = m[11] = 0;
}

template <class T>
Vec4d<T> Mat4d<T>::getAxisAngle() const
{
    // For a pure rotation this is 2 sin(angle) times the axis, and the trace less 1 is 2
    // cos(angle), so the angle comes out between 0 and pi.
    const Vec3d<T> skew(m[6] - m[9], m[8] - m[2], m[1] - m[4]);
    const T angle = std::atan2(skew.length(), m[0] + m[5] + m[10] - 1);
    if (angle <= std::numbers::pi_v<T> / 2)
        return {skew.normalized(), angle};

    // Towards half a turn the skew part vanishes. The diagonal gives the largest component, the symmetric part the
    // rest.
    const T cosine = std::cos(angle), versine = 1 - cosine;
    Vec3d<T> axis;
    size_t largest = 0;
    for (size_t i = 0; i < 3; ++i) {
        // A diagonal element is versine * axis[i]^2 + cosine; rounding can make the quotient
        // slightly negative, hence the 0. A half turn about x has the diagonal 1, -1, -1, so
        // cosine -1 and versine 2 give the axis (1, 0, 0).
        axis[i] = std::sqrt(std::max<T>((at(i, i) - cosine) / versine, 0)) * (skew[i] < 0 ? -1 : 1);
        if (std::abs(axis[i]) > std::abs(axis[largest]))
            largest = i;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (i != largest)
            axis[i] = (at(i, largest) + at(largest, i)) / (2 * axis[largest] * versine);
    }
    return {axis, angle};
}

template <class T>
void Mat4d<T>::decompose(Mat4d& scale, Mat4d& rotation) const
{
    // A copy, since `scale` or `rotation` may be this very matrix.
    const Mat4d whole = *this;
    // Lengths have no sign, so a mirroring stays in the rotation.
    scale = scaling({whole.getRow(0).length(), whole.getRow(1).length(), whole.getRow(2).length()});
    rotation = translation(whole.getTranslation());

    std::array<size_t, 3> known{}, missing{};
    size_t knownCount = 0, missingCount = 0;
    for (const size_t axis : {2, 1, 0}) {
        if (scale.at(axis, axis) == 0) {
            missing[missingCount++] = axis;
        } else {
            rotation.setRow(axis, whole.getRow(axis) / scale.at(axis, axis));
            known[knownCount++] = axis;
        }
    }

    if (missingCount == 3) {
        rotation = Mat4d();
    } else if (missingCount > 0) {
        if (missingCount == 2) {
            // The second missing row is made first, as the cross product below needs two. With
            // only row 0 known, row 1 is made perpendicular to it and row 2 is the cross product
            // of both.
            known[1] = missing[1];
            rotation.setRow(known[1], perpendicularTo(rotation.getRow(known[0])));
        }
        rotation.setRow(missing[0], rotation.getRow(known[0]).cross(rotation.getRow(known[1])).normalized());
    }
}

template struct Mat4d<float>;
template struct Mat4d<double>;

} // namespace Kw_1_1
