/*
 * Provides small value types for vectors, colours and pixel rectangles, with the arithmetic that
 * geometry needs. Components start at zero, and compound assignments are built on the binary
 * operators, so a change to one of those changes both. Conversion between component types has to
 * be spelled out. The three-component operations that need a direction test for near-zero vectors
 * first, so they do not divide by a vanishing length.
 */
#pragma once

#include "base/Namespaces.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <numbers>

namespace Kw_1_1 {

template <class T>
constexpr T toRadians(T degrees)
{
    // Needs a floating-point T, because pi_v is not defined for integers: 180.0 gives pi, while an
    // int argument does not compile.
    return degrees * (std::numbers::pi_v<T> / 180);
}

template <class T>
constexpr T toDegrees(T radians)
{
    return radians * (180 / std::numbers::pi_v<T>);
}

/// A pair: a pixel, a size, a grid cell or a texture coordinate. Orders by x, then y.
template <class T>
struct SVec2d {
    T x{}, y{};

    constexpr SVec2d() = default;
    constexpr SVec2d(T x, T y) : x(x), y(y) {}
    // Explicit because a cast may lose something: to int, (2.9, -2.9) becomes (2, -2).
    template <class U>
    constexpr explicit SVec2d(const SVec2d<U>& v) : x(T(v.x)), y(T(v.y))
    {}

    // Does no range check: an index other than 0 gives y.
    constexpr T& operator[](size_t i) { return i == 0 ? x : y; }
    constexpr const T& operator[](size_t i) const { return i == 0 ? x : y; }
    const T* data() const { return &x; }

    constexpr SVec2d operator-() const { return {-x, -y}; }
    constexpr SVec2d operator+(const SVec2d& v) const { return {x + v.x, y + v.y}; }
    constexpr SVec2d operator-(const SVec2d& v) const { return {x - v.x, y - v.y}; }
    constexpr SVec2d operator*(T s) const { return {x * s, y * s}; }
    // With int components the quotient is cut towards zero, so (7, -7) / 2 is (3, -3), and a zero
    // divisor is undefined.
    constexpr SVec2d operator/(T s) const { return {x / s, y / s}; }
    constexpr SVec2d& operator+=(const SVec2d& v) { return *this = *this + v; }
    constexpr SVec2d& operator-=(const SVec2d& v) { return *this = *this - v; }
    // Also declares the matching equality operator, which is why none is written out.
    constexpr auto operator<=>(const SVec2d&) const = default;

    constexpr T dot(const SVec2d& v) const { return x * v.x + y * v.y; }
    // The root of an int is a double, so the Vec2i (3, 4) has length 5.0; the sum of squares is
    // still computed in int and can overflow.
    auto length() const { return std::sqrt(dot(*this)); }
};

template <class T>
struct Vec3d {
    T x{}, y{}, z{};

    constexpr Vec3d() = default;
    constexpr Vec3d(T x, T y, T z) : x(x), y(y), z(z) {}
    template <class U>
    constexpr explicit Vec3d(const Vec3d<U>& v) : x(T(v.x)), y(T(v.y)), z(T(v.z))
    {}

    constexpr T& operator[](size_t i) { return i == 0 ? x : i == 1 ? y : z; }
    constexpr const T& operator[](size_t i) const { return i == 0 ? x : i == 1 ? y : z; }
    const T* data() const { return &x; }

    constexpr Vec3d operator-() const { return {-x, -y, -z}; }
    constexpr Vec3d operator+(const Vec3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vec3d operator-(const Vec3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vec3d operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3d operator/(T s) const { return {x / s, y / s, z / s}; }
    // Lets the scalar stand on the left as well, as in 2 * v.
    friend constexpr Vec3d operator*(T s, const Vec3d& v) { return v * s; }
    constexpr Vec3d& operator+=(const Vec3d& v) { return *this = *this + v; }
    constexpr Vec3d& operator-=(const Vec3d& v) { return *this = *this - v; }
    constexpr Vec3d& operator*=(T s) { return *this = *this * s; }
    constexpr Vec3d& operator/=(T s) { return *this = *this / s; }
    constexpr bool operator==(const Vec3d&) const = default;

    constexpr T dot(const Vec3d& v) const { return x * v.x + y * v.y + z * v.z; }
    // Order matters: x cross y is (0, 0, 1), and swapping the operands flips the sign.
    constexpr Vec3d cross(const Vec3d& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    constexpr T squaredLength() const { return dot(*this); }
    T length() const { return std::sqrt(squaredLength()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    /// A vector too short to have a direction becomes (1, 0, 0), and the result is false.
    bool normalize()
    {
        const T squared = squaredLength();
        // Compares squares to spare a root: the limit is a length of about 7e-9. Squares that
        // underflow to 0 land here too, so the division below never meets a zero.
        const bool degenerate = squared * T(1e16) < T(0.5);
        *this = degenerate ? Vec3d(1, 0, 0) : *this * (1 / std::sqrt(squared));
        return !degenerate;
    }

    [[nodiscard]] Vec3d normalized() const
    {
        // Works on a copy and drops the flag, so a caller that must tell a degenerate vector from
        // a real (1, 0, 0) needs normalize().
        Vec3d unit = *this;
        unit.normalize();
        return unit;
    }

    /// Keeps the direction. A vector too short to have one becomes (1, 0, 0), and the result is false.
    bool setLength(T length)
    {
        const T squared = squaredLength();
        // The same limit as in normalize(). The requested length is not applied to the fallback,
        // which keeps length 1.
        if (squared * T(1e16) < T(0.5)) {
            *this = Vec3d(1, 0, 0);
            return false;
        }
        *this *= length / std::sqrt(squared);
        return true;
    }

    /// In radians; 0 when either vector is nearly zero.
    T angle(const Vec3d& v) const
    {
        const T a = length(), b = v.length();
        // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN,
        // hence the clamp. For (1, 0, 0) and (0, 2, 0) the quotient is 0 / 2 and the angle pi / 2.
        return a > T(1e-5) && b > T(1e-5) ? std::acos(std::clamp(dot(v) / (a * b), T(-1), T(1))) : 0;
    }
};

// Takes each component by itself, so the result may equal neither argument: (1, 5, 2) and (3, 4,
// 2) give (1, 4, 2). Folded over points together with componentMax, it yields the corners of their
// bounding box.
template <class T>
constexpr Vec3d<T> componentMin(const Vec3d<T>& a, const Vec3d<T>& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

template <class T>
constexpr Vec3d<T> componentMax(const Vec3d<T>& a, const Vec3d<T>& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

/// A homogeneous point, a plane, an RGBA colour, or an axis with its angle in w.
template <class T>
struct Vec4d {
    T x{}, y{}, z{}, w{};

    constexpr Vec4d() = default;
    constexpr Vec4d(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
    constexpr Vec4d(const Vec3d<T>& v, T w) : x(v.x), y(v.y), z(v.z), w(w) {}
    template <class U>
    constexpr explicit Vec4d(const Vec4d<U>& v) : x(T(v.x)), y(T(v.y)), z(T(v.z)), w(T(v.w))
    {}

    constexpr T& operator[](size_t i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr const T& operator[](size_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    const T* data() const { return &x; }
    constexpr Vec3d<T> xyz() const { return {x, y, z}; }

    constexpr Vec4d operator+(const Vec4d& v) const { return {xyz() + v.xyz(), w + v.w}; }
    constexpr Vec4d operator-(const Vec4d& v) const { return {xyz() - v.xyz(), w - v.w}; }
    constexpr Vec4d operator*(T s) const { return {xyz() * s, w * s}; }
    constexpr bool operator==(const Vec4d&) const = default;
    // Includes w: a plane (n, d) with a point (p, 1) gives n · p + d.
    constexpr T dot(const Vec4d& v) const { return xyz().dot(v.xyz()) + w * v.w; }
};

template <class T>
struct Color3d {
    T r{}, g{}, b{};
    constexpr bool operator==(const Color3d&) const = default;
};

template <class T>
struct Color4d {
    T r{}, g{}, b{}, a{};
    constexpr bool operator==(const Color4d&) const = default;
};

using Vec2i = SVec2d<int>;
using Vec2f = SVec2d<float>;
using Vec3f = Vec3d<float>;
using Vec4f = Vec4d<float>;
using Rgb8 = Color3d<unsigned char>;
using Rgba8 = Color4d<unsigned char>;

/// Pixels from (left, top) up to, but without, (right, bottom).
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    // Not clamped: negative when right lies before left, and contains() is then false for every
    // point.
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    // Leaving out the far edges means that rectangles sharing an edge never both claim a pixel:
    // from 0 to 10, x = 9 is inside and x = 10 is not.
    constexpr bool contains(Vec2i p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace Kw_1_1
