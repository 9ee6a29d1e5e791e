#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Sets the 3 x 3 part of `m` to the rotation that turns the unit vector `from` onto the unit vector `to`, and keeps
/// its translation. Opposite vectors turn by pi about an axis across `from`. Returns the angle.
double calcRotationBetweenVectors(Mat4d<double>& m, const Vec3d<double>& from, const Vec3d<double>& to);

} // namespace Yx3d
