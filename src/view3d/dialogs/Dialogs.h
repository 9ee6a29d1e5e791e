#pragma once

#include "view3d/Yx3d.h"

#include <vector>

namespace Kw_1_1 {
class YxClass;
}

namespace Yx3d {

/// Makes the library's dialogs available to nodes and commands, which open them by class name, and registers the
/// commands that open dialogs. The host and the tests call it on the UI thread once a QApplication exists. A second
/// call does nothing.
void attachDialogs();

/// The class records of the dialogs that `attachDialogs` makes available, pages included.
const std::vector<const YxClass*>& dialogClasses();

} // namespace Yx3d
