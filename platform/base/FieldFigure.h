#pragma once

#include "base/String.h"
#include "base/Vec.h"

namespace Kw_1_1 {

/// A figure as a dialog's field shows it, to be read and typed over: at most `decimals` places (the shortest form
/// that reads back as the value where `decimals` is negative), without trailing zeros, and without a sign where it
/// rounds to zero. Any thread.
String fieldFigure(double value, int decimals = -1);

/// The same for a value kept in single precision: it shows no more digits than a float holds, so that a stored
/// 180 degrees does not read 180.000005.
String fieldFigure(float value, int decimals = -1);

/// The double that a float's shortest decimal form names, for a value read in single precision that goes on in double:
/// 0.2f gives 0.2, not 0.20000000298023224. Any thread.
double asWritten(float value);
/// Each coordinate of a point taken in single precision, such as a scan point, as `asWritten` gives it, so that what is
/// made at it keeps the figures that it was scanned with. Any thread.
Vec3d<double> asWritten(const Vec3f& point);

/// `value` as a figure of `decimals` places shows it, for a writer that prints it with that many places itself: 0 for
/// a negative value that rounds to zero there. Any thread.
double figureValue(double value, int decimals);

} // namespace Kw_1_1
