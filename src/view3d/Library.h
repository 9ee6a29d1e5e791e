#pragma once

#include "base/String.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// What a program does with the library.
enum class Use {
    Views,
    /// Only reads and writes files: no GL context is made until a view opens, so that it runs where none can be had.
    FilesOnly,
};

/// Starts the library: from now on every model, open or new, has a 3D extension. The host calls it on its main thread,
/// after it has set its application interface. A second call does nothing.
void attach(Use use = Use::Views);

/// Why the 3D view cannot draw, in a sentence for the user; empty where the driver gave no reason beyond the
/// missing OpenGL 4.1.
String whyNoOpenGl();

/// Stops the library. The host closes its views and models first; a 3D view still open is closed here.
void detach();

} // namespace Yx3d
