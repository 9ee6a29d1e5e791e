#pragma once

#include "Options.h"

namespace Host {

/// Shows the window until the user closes it. Throws when what the command line asks for fails.
void runWindow(const Options& options, char* programName);

} // namespace Host
