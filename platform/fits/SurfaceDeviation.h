#pragma once

#include "model/Shapes.h"

namespace Yx {

/// How the points of the scans below `top` that lie within `reach` of the surface of a plane, a pipe or a sphere
/// scatter about it: their number, and the mean and the root mean square of their distances from it, as a fit tells
/// them. The shape is placed by its parents; a pipe's surface ends with its length. No points for any other object.
/// Reads no lock of the model.
ObjectFit::VaryStatistics measureDeviation(const Object& shape, Object& top, double reach);

} // namespace Yx
