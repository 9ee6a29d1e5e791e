#pragma once

#include "base/Mat4d.h"

#include <limits>
#include <span>

namespace Yx {

/// An axis-aligned box, empty until it is given corners or a point. For float and double.
template <class T>
struct BoundingBoxTemplate {
    using Point = Vec3d<T>;
    static constexpr int NumCorners = 8;
    static constexpr T Huge = std::numeric_limits<T>::max();

    Point min{Huge, Huge, Huge};
    Point max{-Huge, -Huge, -Huge};

    constexpr BoundingBoxTemplate() = default;
    constexpr BoundingBoxTemplate(const Point& min, const Point& max) : min(min), max(max) {}
    template <class U>
    constexpr explicit BoundingBoxTemplate(const BoundingBoxTemplate<U>& other)
    {
        if (other.isValid())
            min = Point(other.min), max = Point(other.max);
    }

    constexpr bool operator==(const BoundingBoxTemplate&) const = default;

    /// A box around a single point is valid.
    constexpr bool isValid() const { return max.x >= min.x && max.y >= min.y && max.z >= min.z; }
    constexpr bool isEmpty() const { return !isValid(); }
    constexpr void clear() { *this = {}; }

    constexpr void add(const Point& point) { min = componentMin(min, point), max = componentMax(max, point); }
    constexpr void add(const BoundingBoxTemplate& other)
    {
        if (other.isValid())
            min = componentMin(min, other.min), max = componentMax(max, other.max);
    }

    constexpr Point getCenter() const { return min / 2 + max / 2; }
    /// Zero for an empty box.
    constexpr Point getSize() const { return isValid() ? max - min : Point(); }
    /// Bits 0, 1 and 2 of the index choose the maximum in x, y and z.
    constexpr Point getCorner(int index) const
    {
        return {(index & 1 ? max : min).x, (index & 2 ? max : min).y, (index & 4 ? max : min).z};
    }

    /// Keeps the size.
    void setCenter(const Point& center);
    /// Keeps the centre, which for an empty box is the origin.
    void setSize(const Point& size);
    /// Grows the shorter edges about their middle. An empty box stays empty.
    void setMinimalEdgeLength(T length);

    /// The surface counts as inside.
    constexpr bool contains(const Point& p) const
    {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    constexpr bool intersects(const BoundingBoxTemplate& other) const
    {
        return BoundingBoxTemplate(componentMax(min, other.min), componentMin(max, other.max)).isValid();
    }
    /// To the nearest point of the box; 0 inside it.
    constexpr T squaredDistance(const Point& p) const
    {
        return (componentMax(min, componentMin(max, p)) - p).squaredLength();
    }
    constexpr T squaredOriginDist() const { return squaredDistance({}); }

    /// The box around the eight transformed corners. An empty box is returned as it is.
    [[nodiscard]] BoundingBoxTemplate transform(const Mat4d<T>& matrix) const;

    /// Whether the endless line through two points meets the box; `hit` is where it enters, going from the first.
    bool boxLineIntersection(const Point& from, const Point& through, Point& hit) const;

    /// False when the box is empty or lies wholly outside one of the planes whose bit is set in `mask`. Otherwise
    /// `outMask` keeps the bits of the planes that cut the box: only those need testing for whatever it contains.
    bool boxFrustumIntersection(std::span<const Vec4d<T>> planes, unsigned mask, unsigned& outMask) const;
};

extern template struct BoundingBoxTemplate<float>;
extern template struct BoundingBoxTemplate<double>;

using Box = BoundingBoxTemplate<float>;

} // namespace Yx
