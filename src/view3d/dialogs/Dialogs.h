#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

/// Registers the commands that open dialogs. The dialogs and their pages need no list: each class record registers
/// itself when the library loads, and nodes and commands open them by class name. Calling this is what links the
/// library into a program. The host and the tests call it on the UI thread once a QApplication exists. A second call
/// does nothing.
void attachDialogs();

} // namespace Yx3d
