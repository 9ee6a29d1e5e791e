#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx {
class ExportHelper;
class Object;
} // namespace Yx

namespace Yx3d {

/// Hands a sphere, pipe, cone or box on to the export's own entities, as DXF and IGES do. False for anything else.
/// A pipe whose radius or length is below half of 1e-5 is left out.
bool exportPrimitive(Yx::Object& object, const Mat4d<double>& transform, Yx::ExportHelper& helper);

} // namespace Yx3d
