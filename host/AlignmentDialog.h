#pragma once

#include "Alignment.h"

namespace Host {

/// Asks the user for the coordinates that the first pick gets and for the axes that the picked directions become,
/// starting from `request`, for the object named. False when the user cancelled. UI thread, with a window.
bool askAlignmentSettings(AlignmentRequest& request, const String& objectName);

} // namespace Host
