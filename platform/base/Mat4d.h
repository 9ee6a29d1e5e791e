#pragma once

#include "base/Vec.h"

#include <array>

namespace Kw_1_1 {

/// A transformation of row vectors, in OpenGL's memory layout: rows 0 to 2 are the images of the axes and elements
/// 12 to 14 the translation. `a * b` applies a first. A new matrix is the identity. For float and double.
template <class T>
struct Mat4d {
    std::array<T, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr Mat4d() = default;
    constexpr explicit Mat4d(const std::array<T, 16>& elements) : m(elements) {}
    template <class U>
    constexpr explicit Mat4d(const Mat4d<U>& other)
    {
        for (size_t i = 0; i < 16; ++i)
            m[i] = T(other.m[i]);
    }

    static const Mat4d& identity();
    static Mat4d translation(const Vec3d<T>& offset);
    static Mat4d scaling(const Vec3d<T>& factors);
    /// Counter-clockwise about `axis`, in radians.
    static Mat4d rotation(const Vec3d<T>& axis, T angle);
    static Mat4d fromAxes(const Vec3d<T>& x, const Vec3d<T>& y, const Vec3d<T>& z, const Vec3d<T>& origin = {});

    constexpr T& operator[](size_t i) { return m[i]; }
    constexpr const T& operator[](size_t i) const { return m[i]; }
    constexpr T& at(size_t row, size_t column) { return m[4 * row + column]; }
    constexpr const T& at(size_t row, size_t column) const { return m[4 * row + column]; }
    T* data() { return m.data(); }
    const T* data() const { return m.data(); }
    constexpr bool operator==(const Mat4d&) const = default;
    bool isIdentity() const { return *this == Mat4d(); }

    /// The first three elements of a row.
    constexpr Vec3d<T> getRow(size_t row) const { return {at(row, 0), at(row, 1), at(row, 2)}; }
    constexpr void setRow(size_t row, const Vec3d<T>& v) { at(row, 0) = v.x, at(row, 1) = v.y, at(row, 2) = v.z; }
    constexpr Vec3d<T> getTranslation() const { return getRow(3); }
    constexpr void setTranslation(const Vec3d<T>& offset) { setRow(3, offset); }

    Mat4d operator*(const Mat4d& then) const;
    Mat4d& operator*=(const Mat4d& then) { return *this = *this * then; }

    /// Affine: the fourth column is not read.
    constexpr Vec3d<T> transformPoint(const Vec3d<T>& p) const
    {
        return {m[12] + p.x * m[0] + p.y * m[4] + p.z * m[8], m[13] + p.x * m[1] + p.y * m[5] + p.z * m[9],
                m[14] + p.x * m[2] + p.y * m[6] + p.z * m[10]};
    }
    constexpr Vec3d<T> transformDirection(const Vec3d<T>& d) const
    {
        return getRow(0) * d.x + getRow(1) * d.y + getRow(2) * d.z;
    }
    constexpr Vec4d<T> transform(const Vec4d<T>& v) const
    {
        return {transformDirection(v.xyz()) + getRow(3) * v.w, v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]};
    }

    /// False for a singular matrix, which is left partly reduced.
    bool invert();
    /// The identity when there is no inverse.
    [[nodiscard]] Mat4d inverted() const;
    /// Right only for a rotation with a translation; nothing is checked.
    void invertRigid();
    [[nodiscard]] Mat4d transposed() const;

    /// These three change the 3 x 3 part and keep the translation. A zero axis gives no rotation.
    void resetRotation();
    void setRotation(const Vec3d<T>& axis, T angle);
    void setAxisAngle(const Vec4d<T>& axisAngle) { setRotation(axisAngle.xyz(), axisAngle.w); }
    Vec4d<T> getAxisAngle() const;

    /// Splits into `scale * rotation`; the translation goes with the rotation. Axes of length 0 are made up.
    void decompose(Mat4d& scale, Mat4d& rotation) const;
};

extern template struct Mat4d<float>;
extern template struct Mat4d<double>;

using Mat4f = Mat4d<float>;

} // namespace Kw_1_1
