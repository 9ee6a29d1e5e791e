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
/// The scan points within reach of the surface of a plane, a pipe or a sphere where it lies now. They stay the same
/// points when the object moves, and go where their scans go. Any thread.
class PointsNear {
public:
    /// Null for any other object, and for a reach that takes no point. Under the model lock.
    static std::shared_ptr<const PointsNear> of(const Object& shape, double reach, Object& top);

    /// Calls `sink` with each point of the scans below `top`, global, where its scan places it now. Reads no lock of
    /// the model.
    void forEach(Object& top, const std::function<void(const Vec3d<double>&)>& sink) const;

private:
    std::shared_ptr<const SelectionVolume> m_band;
    /// Each scan's frame when the band was laid, to which a scan that has moved since carries its points back. The
    /// address tells one scan's points from another's; nothing is read through it.
    std::vector<std::pair<const ScanPointOctDataBase*, Mat4d<double>>> m_scansThen;
};

/// How the points scatter about a surface, as a fit tells it: their number, and the mean and the root mean square
/// of their distances from it.
ObjectFit::VaryStatistics measureDeviation(std::span<const Vec3d<double>> points, const SurfaceDistance& distance);
/// The same of those points. Reads no lock of the model.
ObjectFit::VaryStatistics measureDeviation(const PointsNear& points, const SurfaceDistance& distance, Object& top);
/// The same of the points that lie within `reach` of the surface of a plane, a pipe or a sphere; no points for any
/// other object. Reads no lock of the model.
ObjectFit::VaryStatistics measureDeviation(const Object& shape, Object& top, double reach);

} // namespace Yx
