#pragma once

namespace Yx {

/// Destroys a window as another program does, over a connection of its own, so that the library hears of it only by
/// finding the window gone. Returns once the server has done it.
void destroyWindowAsAnotherProgram(unsigned long window);

} // namespace Yx
