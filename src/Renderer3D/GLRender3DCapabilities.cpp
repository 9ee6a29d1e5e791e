/*
 * Finds out what the GL context can do and how much fits into it. The yes-or-no capabilities are
 * shared by the whole process and found on first demand through ensureCapabilities, whereas
 * readDriverLimits stores viewport size, memory and stencil in each renderer. The canAllocate and
 * fitsMaxViewport questions compare sizes with those stored limits and allocate nothing.
 */
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/GlFramebuffer3D.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "model/AppInterface.h"
#include "window/Desktop.h"

#include <bit>

namespace Yx3d {
namespace {

/// Bits of AppInterface::CapabilityMask.
enum ForbiddenCapability { NonPowerOfTwoTextures = 1, Framebuffers = 2 };

// Written last by initStaticCapabilities, so a thread that sees it true also sees the finished
// values.
constinit std::atomic<bool> capabilitiesKnown = false;
constinit std::atomic<bool> hasFramebuffers = false;
constinit std::atomic<bool> hasStereo = false;

void ensureCapabilities()
{
    if (!capabilitiesKnown)
        GLRender3D::initStaticCapabilities();
}

uint64_t estimateGpuMemory()
{
    constexpr uint64_t KiB = 1024, Assumed = 512 * KiB * KiB;
    const auto& extensions = YXGLExtensionManager::the();
    // An array because the second query writes four numbers. It starts at zero, so a driver with
    // neither extension ends up with the assumed size.
    std::array<GLint, 4> kibibytes{};
    if (extensions.gpuMemoryInfo)
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, kibibytes.data());
    else if (extensions.amdGpuAssociation)
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kibibytes.data());
    // Multiplied in 64 bits: 4194304 KiB make 4 GiB, which is too much for 32.
    return kibibytes[0] > 0 ? kibibytes[0] * KiB : Assumed;
}

uint64_t screenTexels()
{
    // Whether textures may have any size must be settled before a texture size is asked for.
    ensureCapabilities();
    const Vec2i size = GLTextureManager::textureSizeFor(Yx::Desktop::the().getScreenSize());
    return uint64_t(size.x) * size.y;
}

/// Colour and depth.
constexpr uint64_t TargetBytesPerTexel = 8;

} // namespace

void GLRender3D::initStaticCapabilities()
{
    if (Yx::GlContext::current()) {
        // A mask of 1 forbids textures of any size, 2 framebuffers, and 3 both.
        const int forbidden = Yx::theApp()->get(Yx::AppInterface::CapabilityMask);
        GlOffScreenFramebuffer3D::oneTimeInit();
        hasFramebuffers = !(forbidden & Framebuffers) && GlOffScreenFramebuffer3D::getMaxColorAttachments() >= 2;
        hasStereo = Tgx::getInteger(GL_STEREO);
        GLTextureManager::setSupportsNonPowerOfTwo(!(forbidden & NonPowerOfTwoTextures) &&
                                                   getExtensionMananger().textureNonPowerOfTwo);
    }
    // Set without a context too, so ensureCapabilities won't try again. Only a direct call on a
    // thread with a context then fills in the values.
    capabilitiesKnown = true;
}

bool GLRender3D::staticIsGapfillerAvailable()
{
    ensureCapabilities();
    return hasFramebuffers;
}

bool GLRender3D::staticIsStereoAvailable()
{
    return staticIsGapfillerAvailable() && hasStereo;
}

const YXGLExtensionManager& GLRender3D::getExtensionMananger()
{
    return YXGLExtensionManager::the();
}

bool GLRender3D::isStereoCapable() const
{
    ensureCapabilities();
    return hasStereo;
}

bool GLRender3D::supportsNonPowerOfTwoTextures() const
{
    ensureCapabilities();
    return GLTextureManager::supportsNonPowerOfTwo();
}

void GLRender3D::readDriverLimits()
{
    std::array<GLint, 2> viewport{};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport.data());
    m_maxViewportDims = Vec2i(viewport[0], viewport[1]);
    m_gpuMemoryBytes = estimateGpuMemory();
    m_hasStencil = Yx::GlContext::pixelFormat()->stencilBits > 0;
    // False when the vendor string begins with one of these. The comparison is case-sensitive,
    // hence the spellings.
    m_zeroDepthBeforeRead = std::ranges::none_of(std::array{"INTEL", "Intel", "intel", "GMA"},
                                                 [](auto name) { return Tgx::getString(GL_VENDOR).starts_with(name); });
}

bool GLRender3D::canAllocateScreenTexture() const
{
    constexpr uint64_t TargetsOfAnEffect = 3;
    // A texture of 2048 x 2048 texels makes 4194304 * 3 * 8 bytes, or 96 MiB.
    return screenTexels() * TargetsOfAnEffect * TargetBytesPerTexel <= m_gpuMemoryBytes;
}

bool GLRender3D::canAllocateScreenTargets(unsigned superSamplingFactor) const
{
    // Computed in floating point, so a large factor can't overflow. At 2048 x 2048 texels and a
    // factor of 2, 5 screens of 32 MiB need 160 MiB.
    const double screens = double(superSamplingFactor) * superSamplingFactor + 1;
    return double(screenTexels() * TargetBytesPerTexel) * screens <= double(m_gpuMemoryBytes);
}

bool GLRender3D::fitsMaxViewport(unsigned factor, unsigned width, unsigned height) const
{
    const Vec2i limit = m_maxViewportDims;
    // A width of 1920 becomes 2048, and 4096 with a factor of 2. That fits a limit of 8192 but not
    // one of 4096, as the comparison is strict.
    return factor * std::bit_ceil(uint64_t(width)) < uint64_t(limit.x) &&
           factor * std::bit_ceil(uint64_t(height)) < uint64_t(limit.y);
}

} // namespace Yx3d
