#pragma once

#include <string_view>

namespace Yx3d {

/// The OpenGL extensions that the library asks about. Their entry points are called directly, as any other.
struct YXGLExtensionManager {
    /// The process's table, filled by the first call on a thread that has a context; all false until then.
    static const YXGLExtensionManager& the();

    /// A name also counts as present when it is the beginning of a longer one in `extensions`.
    void initialize(std::string_view extensions);

    bool filled = false;
    bool multitexture = false;
    bool textureEnvCombine = false;
    bool textureEnvDot3 = false;
    bool textureNonPowerOfTwo = false;
    bool framebufferObject = false;
    bool drawBuffers = false;
    bool vertexArrayRange = false;
    bool gpuMemoryInfo = false;     ///< GL_NVX_gpu_memory_info
    bool amdGpuAssociation = false; ///< GL_ATI_meminfo
};

} // namespace Yx3d
