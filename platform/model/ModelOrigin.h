#pragma once

#include "base/Vec.h"

// Views compute in floats, in the frame of the model's root. So the root takes the first far place that is imported.

namespace Yx {

class RootObject;

/// A round place near `point` if floats would blur its millimetres, else zero.
Vec3d<double> originNear(const Vec3d<double>& point);

/// Moves the root to `origin`, in global coordinates, if that is far from it and the model holds nothing to displace.
void proposeOrigin(RootObject& root, const Vec3d<double>& origin);

} // namespace Yx
