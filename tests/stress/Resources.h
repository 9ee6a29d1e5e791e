#pragma once

#include "gl/Gl.h"

#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Yx3d {

using Census = std::map<std::string, int>;

inline size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

inline size_t countThreads()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

/// The objects that the current context can see, by kind.
inline Census countGlNames()
{
    constexpr GLuint HighestName = 50'000;
    Census names;
    for (const auto& [kind, exists] : {std::pair("textures", glIsTexture),
                                       {"buffers", glIsBuffer},
                                       {"renderbuffers", glIsRenderbuffer},
                                       {"framebuffers", glIsFramebuffer},
                                       {"vertex arrays", glIsVertexArray},
                                       {"display lists", glIsList},
                                       {"shaders", glIsShader},
                                       {"programs", glIsProgram}}) {
        int& count = names[kind];
        for (GLuint name = 1; name <= HighestName; ++name)
            count += exists(name);
    }
    return names;
}

} // namespace Yx3d
