#pragma once

#include "view3d/scene/_3Geometry.h"

// The line grids that all planes, rectangles and slabs of the current model share. Each is made on first use, and is
// null without a model. They lie about the origin at z = 0. Any thread.

namespace Yx3d {

/// 7 lines each way over the unit square, and an arrow 0.3 long along z.
SmartPtr<_3Geometry> getSmallPlaneGeometry();
/// 56 lines each way over a square of side 20, and the same arrow.
SmartPtr<_3Geometry> getLargePlaneGeometry();

/// The same, each with a second face at z = -1 and the walls between the two.
SmartPtr<_3Geometry> getSmallSlabGeometry();
SmartPtr<_3Geometry> getLargeSlabGeometry();

/// The border of the unit square.
SmartPtr<_3Geometry> getSmallRectangleGeometry();

} // namespace Yx3d
