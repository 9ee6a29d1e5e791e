#pragma once

#include "model/Shapes.h"
#include "points/selection/PointSelection.h"

#include <functional>
#include <memory>
#include <span>

namespace Yx {

/// How far a point, global, lies from the surface of an object where the object lies now.
using SurfaceDistance = std::function<double(const Vec3d<double>&)>;

/// The distance from the surface of a plane, a pipe (which ends with its length) or a sphere, or from a point, as
/// its parents place it now; it stays where the object is now when the object moves. Null for any other object.
SurfaceDistance distanceToSurfaceOf(const Object& shape);
/// The points within `reach` of the surface of a plane, a pipe or a sphere where it lies now, which they stay when
/// it moves. Null for any other object, and for a reach that takes no point.
std::shared_ptr<const SelectionVolume> pointsNear(const Object& shape, double reach);

/// How the points scatter about a surface, as a fit tells it: their number, and the mean and the root mean square
/// of their distances from it.
ObjectFit::VaryStatistics measureDeviation(std::span<const Vec3d<double>> points, const SurfaceDistance& distance);
/// The same of the points of the scans below `top` that lie in the volume. Reads no lock of the model.
ObjectFit::VaryStatistics measureDeviation(const SelectionVolume& points, const SurfaceDistance& distance, Object& top);
/// The same of the points that lie within `reach` of the surface of a plane, a pipe or a sphere; no points for any
/// other object. Reads no lock of the model.
ObjectFit::VaryStatistics measureDeviation(const Object& shape, Object& top, double reach);

} // namespace Yx
