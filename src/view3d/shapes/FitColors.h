#pragma once

#include "view3d/scene/_3AttrContainer.h"

// A fitted shape is green, yellow or red by the grade of its fit, and blue while that has not been made.

namespace Yx3d {

inline constexpr Vec3f UnfittedColor{0, 0, 1};

/// For Yx::FitState bits; nothing for a fit without a grade.
std::optional<Vec3f> fitColor(int state);

/// If the object has an active fit, `attributes` hears of its state now and whenever it changes.
void followActiveFit(const Yx::Object& object, _3AttrContainer& attributes);

/// For the `changedNotify` of such attributes: colours the materials of the geometry containers that hold them, and
/// redraws. Ignored for anything but a fit's state.
Yx::ExecReturn handleObjectFit(_3AttrContainer& attributes, const Yx::Notification& change);

} // namespace Yx3d
