#pragma once

#include "base/Vec.h"

#include <numbers>
#include <optional>
#include <span>
#include <vector>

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
    Vec3d<double> normal; ///< Of length 1; its sign is arbitrary until `facing` chooses it.
    FitDeviation deviation;
};

struct FittedSphere {
    Vec3d<double> center;
    double radius = 0;
    FitDeviation deviation;
};

/// Two parallel faces: the top one, out of which the normal points, and the bottom one `thickness` below it.
struct FittedSlab {
    FittedPlane top;
    /// Zero when the points show one face only.
    double thickness = 0;
    /// Of each point from its own face.
    FitDeviation deviation;
};

/// Where the points of a plane lie on it, as polygons of cell corners in the order of the plane's axes.
struct PlaneOutline {
    std::vector<Vec3d<double>> outline;
    /// The gaps within the outline that are larger than a cell or two.
    std::vector<std::vector<Vec3d<double>>> holes;
};

struct FittedCylinder {
    Vec3d<double> position; ///< On the axis, level with the middle of the points.
    Vec3d<double> axis;     ///< Of length 1.
    double radius = 0;
    double length = 0; ///< Of the points along the axis.
    FitDeviation deviation;
    /// The standard deviation of the radius, from the scatter of the points about the surface and from how much of
    /// the circle they cover: points on a short arc fit circles of many radii about as well.
    double radiusPrecision = 0;
    /// The angle about the axis that the points cover, in radians: a full turn less the widest gap between them.
    double arc = 0;

    /// Neighbouring sizes of pipe differ by a tenth or more of their radius. Known to within a fortieth at one
    /// standard deviation, a radius tells them apart at two.
    static constexpr double FixedRadiusShare = 0.025;

    /// Whether the points give the radius to within FixedRadiusShare of it.
    bool fixesRadius() const { return radiusPrecision <= FixedRadiusShare * radius; }
    /// From outside, one scanner sees less than half of a pipe: points around more than that are not all the pipe's.
    bool isSeenFromOneSide() const { return arc < std::numbers::pi; }
};

/// Nothing for fewer than three points, or points on one line.
std::optional<FittedPlane> fitPlane(FitPoints points);
/// The normal, turned where it must be to point to the side from which its plane was seen: `sight` points from the
/// surface towards whoever saw it. A plane seen edge on keeps its normal, as one without a sight does.
Vec3d<double> facing(const Vec3d<double>& normal, const Vec3d<double>& sight);
/// The side from which scanners at the stations saw a surface through the points: the sum over the points of the unit
/// direction from each towards its nearest station. Zero without stations. Takes a few thousand of the points, spread
/// over them all.
Vec3d<double> sightFromStations(FitPoints points, std::span<const Vec3d<double>> stations);

/// Nothing for fewer than four points, or points in one plane.
std::optional<FittedSphere> fitSphere(FitPoints points);
/// A sphere of the given radius, refined from `start`. Nothing for fewer than four points or a radius not above 0.
std::optional<FittedSphere> fitSphereOfRadius(FitPoints points, double radius, const Vec3d<double>& start);
/// Of a slab or a wall seen from both sides: the points fall into two layers along the normal of the plane that fits
/// them all, which count as two faces where they are further apart than their spread. The top face is the one that
/// `up` points towards. Nothing where `fitPlane` gives nothing.
std::optional<FittedSlab> fitSlab(FitPoints points, const Vec3d<double>& up);
/// The region that the points cover on the plane, in cells of `cellSize`; a gap of one cell is bridged. Only the
/// largest part that hangs together counts. Nothing without points or with a cell size not above 0.
std::optional<PlaneOutline> outlineOnPlane(FitPoints points, const FittedPlane& plane, double cellSize);
/// Two unit vectors square to each other and to `normal`, the first level where the plane is not.
std::pair<Vec3d<double>, Vec3d<double>> axesOfPlane(const Vec3d<double>& normal);
/// Starts from `axisGuess`, which may be some degrees off. Nothing for fewer than six points, or points that do not
/// bend around any axis near the guess.
std::optional<FittedCylinder> fitCylinder(FitPoints points, const Vec3d<double>& axisGuess);

/// Where the ray from `origin` along `direction` meets the plane; behind the origin too. Nothing when it runs
/// parallel to the plane.
std::optional<Vec3d<double>> intersectRayWithPlane(const Vec3d<double>& origin, const Vec3d<double>& direction,
                                                   const Vec3d<double>& planePoint, const Vec3d<double>& normal);

} // namespace Yx
