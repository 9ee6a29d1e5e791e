#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Three rotation angles in radians, about the fixed parent axes: first about x, then y, then z.
using EulerAngles = Vec3d<double>;

/// Replaces the rotation part of `matrix` by the turn of `angles`; the translation stays, the rest becomes that of
/// an affine matrix.
void eulerAnglesToMatrix(Mat4d<double>& matrix, const EulerAngles& angles);

/// The two triples, each in [0, 2 pi), that give the rotation part of `matrix`. Where the x axis turns onto the z
/// axis the two are the same.
void matrixToEulerAngles(const Mat4d<double>& matrix, EulerAngles& first, EulerAngles& second);

/// Of two triples for one turn, the one nearer to `reference` on at least two axes, measured in degrees without wrap;
/// a tie on an axis counts for the second.
const EulerAngles& chooseEulerAngles(const EulerAngles& first, const EulerAngles& second, const EulerAngles& reference);

} // namespace Yx3d

namespace Yx3d {

/// A transformation as the transformation dialog shows it: metres, radians and factors.
struct TransformParts {
    Vec3d<double> position;
    EulerAngles angles;
    Vec3d<double> scale{1, 1, 1};
};

/// The scale factors, each rounded to 5 places, the translation, and the two triples of angles of the rotation.
void splitTransform(const Mat4d<double>& matrix, TransformParts& parts, EulerAngles& secondAngles);
/// Scaled first, then turned, then moved. A factor that rounds to 0 at 5 places leaves out all scaling.
Mat4d<double> composeTransform(const TransformParts& parts);

} // namespace Yx3d
