#pragma once

#include "base/Vec.h"

#include <cmath>
#include <optional>

namespace Yx {

/// How two lines in space lie to each other. The numbers are those that callers have always been given.
enum class LineRelation { Intersecting = 0, Skew = 1, Parallel = 2 };

/// Where two lines come closest.
template <class T>
struct LineApproach {
    LineRelation relation = LineRelation::Parallel;
    Vec3d<T> midpoint; ///< Between the two closest points. Nothing is set for parallel lines.
    T t0 = 0, t1 = 0;  ///< Where they lie on their lines.
};

/// The closest approach of the lines p0 + t0 d0 and p1 + t1 d1, computed in the precision of the vectors.
template <class T>
LineApproach<T> closestApproach(const Vec3d<T>& p0, const Vec3d<T>& d0, const Vec3d<T>& p1, const Vec3d<T>& d1)
{
    // Below this determinant the system of the two closest points has no usable solution.
    constexpr T ParallelDeterminant = T(0.5e-16);
    // Lines that pass each other closer than this meet.
    constexpr T MeetingDistance = T(0.5e-6);

    // The squared length of the cross product is the system's determinant, without its cancellation.
    const Vec3d<T> normal = d0.cross(d1), gap = p1 - p0;
    const T determinant = normal.squaredLength();
    if (determinant < ParallelDeterminant)
        return {};
    const T t0 = gap.cross(d1).dot(normal) / determinant;
    const T t1 = gap.cross(d0).dot(normal) / determinant;
    const bool meet = std::abs(gap.dot(normal.normalized())) < MeetingDistance;
    return {meet ? LineRelation::Intersecting : LineRelation::Skew, ((p0 + d0 * t0) + (p1 + d1 * t1)) / T(2), t0, t1};
}

/// The centroid of a triangle; none when its corners lie on a line, where its medians never cross.
template <class T>
std::optional<Vec3d<T>> triangleCentroid(const Vec3d<T>& a, const Vec3d<T>& b, const Vec3d<T>& c)
{
    const Vec3d<T> midAB = a + (b - a) * T(0.5), midAC = a + (c - a) * T(0.5);
    if (closestApproach(midAB, c - midAB, midAC, b - midAC).relation == LineRelation::Parallel)
        return std::nullopt;
    return (a + b + c) / T(3);
}

} // namespace Yx
