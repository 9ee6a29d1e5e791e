#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"
#include "view3d/viewer/DepthBufferSelector.h"

#include <optional>

namespace Yx3d {

class OglViewer;

/// The point that a click at `pixel` of `view` stands for, in global coordinates, as every tool that takes a point
/// from a click takes it: on the nearest object that a distance can be measured to (a point-like one gives its own
/// position), or else on the scan points, snapped to the nearest of them. `scanDepths` is put to use on `view` with
/// the scan points only, if it is not already. None where the click meets neither. Main thread.
std::optional<Vec3d<double>> pointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                            int radius = DepthBufferSelector::RADIUS_SMALL);

/// As `pointClickedAt`, but on the surface of a point-like object, or else on a surface that the view alone draws, as
/// a tool that lays something on a surface, or puts the camera or the grid somewhere, takes it. `radius` is how many
/// pixels from the click the depths are looked at. Main thread.
std::optional<Vec3d<double>> surfacePointClickedAt(OglViewer& view, Vec2i pixel,
                                                   int radius = DepthBufferSelector::RADIUS_SMALL);

/// As `surfacePointClickedAt`, with selectors that the caller keeps in use on `view` from one pick to the next, as a
/// pick at every notch of the wheel does: `scanDepths` for the scan points only, `drawnDepths` for all that is drawn.
/// Each is put to use on `view` if it is not already. Main thread.
std::optional<Vec3d<double>> surfacePointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                                   DepthBufferSelector& drawnDepths, int radius);

/// As `surfacePointClickedAt`, in the coordinates of the view's scene. Main thread.
std::optional<Vec3f> surfacePointInViewAt(OglViewer& view, Vec2i pixel, int radius = DepthBufferSelector::RADIUS_SMALL);
/// As the `surfacePointClickedAt` of kept selectors, in the coordinates of the view's scene. Main thread.
std::optional<Vec3f> surfacePointInViewAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                          DepthBufferSelector& drawnDepths, int radius);

/// The direction from a point in the coordinates of the view's scene towards the eye that sees it: to the camera of a
/// perspective view, back along the view of an orthographic one. Zero without a camera. Main thread.
Vec3f towardsTheEye(OglViewer& view, const Vec3f& pointInView);

} // namespace Yx3d
