#pragma once

#include "gl/Gl.h"

#include <array>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <set>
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
                                       {"programs", glIsProgram}}) {
        int& count = names[kind];
        for (GLuint name = 1; name <= HighestName; ++name)
            count += exists(name);
    }
    // A shader lives for as long as a program holds it, so those of a program made on demand are counted with it.
    // What is left over has been lost by itself.
    std::set<GLuint> held;
    for (GLuint program = 1; program <= HighestName; ++program) {
        std::array<GLuint, 8> attached{};
        GLsizei count = 0;
        if (glIsProgram(program))
            glGetAttachedShaders(program, attached.size(), &count, attached.data());
        held.insert(attached.begin(), attached.begin() + count);
    }
    int& shaders = names["shaders of no program"];
    for (GLuint name = 1; name <= HighestName; ++name)
        shaders += glIsShader(name) && !held.contains(name);
    return names;
}

} // namespace Yx3d
