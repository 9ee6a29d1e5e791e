#pragma once

#include "gl/Exception.h"
#include "gl/Geometry.h"
#include "gl/Material.h"
#include "gl/ScopedState.h"
#include "gl/Texture.h"

/// Thin owners of OpenGL objects and state.
namespace Tgx {

/// Whether GL may be called on this thread, that is, whether it has a context. Entry points load at their first call.
bool ogl_LoadFunctions();

/// Whether this thread has a context of at least that version.
bool hasVersion(int major, int minor);

/// Whether the driver has debug messages. Needs a context.
bool hasDebugOutput();

/// Prepares the current context. With `debugOutput`, the driver's error messages go to the log at debug level.
void InitTgx(bool debugOutput);

/// What GL calls an error code.
const char* errorString(unsigned error);

class IRenderer {
public:
    virtual ~IRenderer() = default;

    /// Draws `count` vertices from `first` on; a count of 0 draws all that the buffers hold.
    /// Points take their size from the program. The material's program stays current.
    virtual void draw(const std::shared_ptr<Material>& material, const std::shared_ptr<Geometry>& geometry,
                      size_t first, size_t count) = 0;
};

class AbstractRenderer : public IRenderer {
public:
    void draw(const std::shared_ptr<Material>& material, const std::shared_ptr<Geometry>& geometry, size_t first,
              size_t count) override;
};

} // namespace Tgx
