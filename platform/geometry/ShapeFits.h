#pragma once

#include "base/Vec.h"

#include <optional>
#include <span>

// Least-squares fits of simple shapes to points. Any thread; they keep nothing.

namespace Yx {

using FitPoints = std::span<const Vec3d<double>>;

/// How far the points lie from a fitted surface.
struct FitDeviation {
    double mean = 0; ///< Of the distances, taken without their sign.
    double rms = 0;
};

struct FittedPlane {
    Vec3d<double> centroid;
    Vec3d<double> normal; ///< Of length 1; its sign is arbitrary.
    FitDeviation deviation;
};

struct FittedSphere {
    Vec3d<double> center;
    double radius = 0;
    FitDeviation deviation;
};

struct FittedCylinder {
    Vec3d<double> position; ///< On the axis, level with the middle of the points.
    Vec3d<double> axis;     ///< Of length 1.
    double radius = 0;
    double length = 0; ///< Of the points along the axis.
    FitDeviation deviation;
};

/// Nothing for fewer than three points, or points on one line.
std::optional<FittedPlane> fitPlane(FitPoints points);
/// Nothing for fewer than four points, or points in one plane.
std::optional<FittedSphere> fitSphere(FitPoints points);
/// Starts from `axisGuess`, which may be some degrees off. Nothing for fewer than six points, or points that do not
/// bend around any axis near the guess.
std::optional<FittedCylinder> fitCylinder(FitPoints points, const Vec3d<double>& axisGuess);

/// Where the ray from `origin` along `direction` meets the plane; behind the origin too. Nothing when it runs
/// parallel to the plane.
std::optional<Vec3d<double>> intersectRayWithPlane(const Vec3d<double>& origin, const Vec3d<double>& direction,
                                                   const Vec3d<double>& planePoint, const Vec3d<double>& normal);

} // namespace Yx
