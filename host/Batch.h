#pragma once

#include "Options.h"

namespace Host {

inline constexpr Vec2i DefaultViewSize{1280, 800};

/// Loads, runs the commands, and writes the picture and the model, without a display. Throws on any failure.
void runBatch(const Options& options);

} // namespace Host
