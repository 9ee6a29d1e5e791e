#pragma once

#include "base/Vec.h"

namespace Yx {

/// Finds the scan points near a place among the scans that the active 3D viewer shows: those below its view object,
/// on a visible layer, with a database. Their octrees are read from their files, so the answer does not depend on
/// how finely the view has drawn them yet. Any thread; takes the model lock.
class View3dPtsCollector {
public:
    /// The scan point nearest to `point` within `radius`, both global; (0, 0, 0) when there is none. Only scans whose
    /// scanner stood within `scanRange` of the point are searched; a project's cloud, which has no one scanner, always.
    /// The viewer's reference object becomes what the point was taken from (BaseViewer::getReferenceObject).
    static Vec3d<double> getPointFromActiveView(const Vec3d<double>& point, double radius, double scanRange);
};

} // namespace Yx
