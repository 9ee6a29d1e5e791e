#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

/// Gives every data-model type that has a 3D counterpart a new constructor for it.
void registerAspectConstructors();
void unregisterAspectConstructors();

} // namespace Yx3d
