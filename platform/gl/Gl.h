#pragma once

// All of OpenGL; include it from source files only. A folder that calls GL links PkgConfig::epoxy.
#include <epoxy/gl.h>
#include <string_view>

namespace Tgx {

inline GLint getInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

/// Empty when the driver has none.
inline std::string_view getString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

/// One new name from glGenTextures or the like.
inline GLuint generateName(PFNGLGENTEXTURESPROC generate)
{
    GLuint name = 0;
    generate(1, &name);
    return name;
}

inline void setEnabled(GLenum capability, bool enabled)
{
    enabled ? glEnable(capability) : glDisable(capability);
}

} // namespace Tgx
