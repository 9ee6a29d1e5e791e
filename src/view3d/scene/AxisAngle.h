#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The axis (x, y, z) and the angle (w, in radians) of the rotation in `m`. The identity gives (1, 0, 0, 0).
void matrixToAxisAngle(const Mat4d<double>& m, Vec4d<double>& out);

} // namespace Yx3d
