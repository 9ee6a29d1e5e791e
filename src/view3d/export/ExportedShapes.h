#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx {
class ExportHelper;
class Object;
} // namespace Yx

namespace Yx3d {

/// Whether the object is a sphere, pipe, cone, box or rectangle without a single sound face, as a shape of no size:
/// every export leaves such a shape out, as it leaves out degenerate faces.
bool isPrimitiveOfNoSize(const Yx::Object& object);

/// Hands a sphere, pipe, cone, box or rectangle (as a planar face) on to the output operations of the export's writer,
/// which write it in their format: this is the one place where every format's primitives are told apart. False for
/// anything else. A pipe whose radius or length is below half of 1e-5 is left out, and so is a primitive of no size.
/// `transform` null stands for the identity; a box then gets the position 0 and `unplacedBoxRotation`, which the
/// formats give differently.
bool exportPrimitive(Yx::Object& object, const Mat4d<double>* transform, Yx::ExportHelper& helper,
                     const Vec4d<double>& unplacedBoxRotation = {1, 0, 0, 0});

} // namespace Yx3d
