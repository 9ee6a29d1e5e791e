#pragma once

#include "base/Vec.h"

#include <functional>
#include <optional>

namespace Yx {

class BaseViewer;

/// Finds the scan points near a place among the scans that the active 3D viewer shows: those below its view object,
/// on a visible layer, not hidden in the view, with a database. Their octrees are read from their files, so the answer
/// does not depend on how finely the view has drawn them yet. Any thread; takes the model lock.
class View3dPtsCollector {
public:
    /// How far a scanner reaches: the `scanRange` of a pick that is taken for a point of a scan wherever that scan
    /// has points, in a view as in a headset.
    static constexpr double ScannerReach = 20.0;

    /// The scan point nearest to `point` within `radius`, both global; (0, 0, 0) when there is none. Only scans whose
    /// scanner stood within `scanRange` of the point are searched; a project's cloud, which has no one scanner, always.
    /// The viewer's reference object becomes what the point was taken from (BaseViewer::getReferenceObject).
    static Vec3d<double> getPointFromActiveView(const Vec3d<double>& point, double radius, double scanRange);
    /// Where the ray from `origin` along the unit `direction` meets the surface of the scan points that the viewer
    /// draws within `reach` of the ray, not farther than twice that from `picked`; all global. The surface is the plane
    /// that the points nearest to the ray span; where they span none, or lie on more than one surface, it is the
    /// point nearest to the ray. Nothing without such points.
    static std::optional<Vec3d<double>> getSurfacePoint(const BaseViewer& viewer, const Vec3d<double>& origin,
                                                        const Vec3d<double>& direction, const Vec3d<double>& picked,
                                                        double reach);
    /// Of a surface met along a ray: where, and how far along the ray the surfaces that it was looked for past end;
    /// 0 where it is the first.
    struct SurfaceMet {
        Vec3d<double> place;
        double passedUpTo = 0;
    };
    /// Where the ray from `origin` along the unit `direction`, nearer than `farthest`, first meets a surface of the
    /// scan points that the viewer draws within `reach` of it, of those that face back along the ray: a surface is
    /// seen from the side from which its scanner saw it, or from behind. Points of a project's cloud, which has no one
    /// scanner, face either way; points that clipping cuts away are none. The place is taken as by `getSurfacePoint`;
    /// nothing where no such surface is met.
    static std::optional<SurfaceMet> getFirstSurfaceFacing(const BaseViewer& viewer, const Vec3d<double>& origin,
                                                           const Vec3d<double>& direction, double reach,
                                                           double farthest);
    /// Hands `visit` each scan point that the viewer draws within `radius` of `place`, both global, in no order.
    static void forEachPointNear(const BaseViewer& viewer, const Vec3d<double>& place, double radius,
                                 const std::function<void(const Vec3d<double>&)>& visit);
};

} // namespace Yx
