/*
 * Looks up the driver's extension string once and keeps the answers in a table for the process.
 * `the` fills it through `initialize` on the first call with a current context, and hands out an
 * all-false table before that.
 */
#include "Renderer3D/YXGLExtensionManager.h"

#include "gl/Gl.h"
#include "gl/GlContext.h"

namespace Yx3d {

const YXGLExtensionManager& YXGLExtensionManager::the()
{
    static const YXGLExtensionManager empty;
    static YXGLExtensionManager table;
    static std::atomic<bool> isReady = false;
    static std::once_flag once;

    // Without a context the once-flag stays unused, so a later call can still fill the table. A
    // reference kept from before then goes on showing the empty one.
    if (!isReady && Yx::GlContext::current()) {
        std::call_once(once, [] {
            const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
            table.initialize(extensions ? extensions : "");
            // Set last, so that no thread gets a half-filled table.
            isReady = true;
        });
    }
    return isReady ? table : empty;
}

void YXGLExtensionManager::initialize(std::string_view extensions)
{
    const auto has = [&](std::string_view name) { return extensions.find(name) != std::string_view::npos; };

    filled = true;
    multitexture = has("GL_ARB_multitexture");
    textureEnvCombine = has("GL_ARB_texture_env_combine") || has("GL_EXT_texture_env_combine");
    textureEnvDot3 = has("GL_ARB_texture_env_dot3") || has("GL_EXT_texture_env_dot3");
    textureNonPowerOfTwo = has("GL_ARB_texture_non_power_of_two");
    framebufferObject = has("GL_EXT_framebuffer_object");
    drawBuffers = has("GL_ARB_draw_buffers");
    vertexArrayRange = has("GL_NV_vertex_array_range");
    gpuMemoryInfo = has("GL_NVX_gpu_memory_info");
    amdGpuAssociation = has("WGL_AMD_gpu_association") || has("GL_ATI_meminfo");
}

} // namespace Yx3d
