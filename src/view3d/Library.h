#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

/// Starts the library: from now on every model, open or new, has a 3D extension. The host calls it on its main thread,
/// after it has set its application interface. A second call does nothing.
void attach();

/// Stops the library. Views and models are closed first.
void detach();

} // namespace Yx3d
