#pragma once

#include "Options.h"

namespace Host {

inline constexpr Vec2i DefaultViewSize{1280, 800};

/// A failure of which the user has been told already. It ends the run, and nothing more is said.
struct AlreadyTold : std::exception {};

/// Loads, runs the commands, and writes the picture and the model, without a display. Throws on any failure.
void runBatch(const Options& options);

} // namespace Host
