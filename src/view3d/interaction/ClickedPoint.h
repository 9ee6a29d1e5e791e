#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <optional>

namespace Yx3d {

class DepthBufferSelector;
class OglViewer;

/// The point that a click at `pixel` of `view` stands for, in global coordinates, as every tool that takes a point
/// from a click takes it: on the nearest object that a distance can be measured to (a point-like one gives its own
/// position), or else on the scan points, snapped to the nearest of them. `scanDepths` is put to use on `view` with
/// the scan points only, if it is not already. None where the click meets neither. Main thread.
std::optional<Vec3d<double>> pointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths);

/// As `pointClickedAt`, but on the surface of a point-like object, or else on a surface that the view alone draws, as
/// a tool that lays something on a surface takes it. Main thread.
std::optional<Vec3d<double>> surfacePointClickedAt(OglViewer& view, Vec2i pixel);

} // namespace Yx3d
