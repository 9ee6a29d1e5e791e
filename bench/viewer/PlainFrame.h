#pragma once

#include "Workload.h"

namespace Bench {

/// A view's camera, for another process.
struct PlainCamera {
    Vec3d<double> origin; ///< Of the scene, in global coordinates.
    Mat4f view, projection;
};

/// The seconds that OpenGL takes to draw all points, one pixel each, from buffers that have been filled before.
double timePlainFrame(const Workload& workload, const PlainCamera& camera);

} // namespace Bench
