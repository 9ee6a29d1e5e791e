#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

/// Registers the commands that open dialogs. The dialogs and their pages need no list: each class record registers
/// itself when the library loads, and nodes and commands open them by class name. Calling this is what links the
/// library into a program. It makes the commands only, so it needs no QApplication: the host calls it first, before
/// it reads its options, so that `--list-commands` and `--command` know them; their dialogs need one when they open.
/// UI thread. A second call does nothing.
void attachDialogs();

} // namespace Yx3d
