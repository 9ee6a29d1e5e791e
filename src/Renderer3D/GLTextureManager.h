#pragma once

#include "Renderer3D/iTextureManager.h"

namespace Yx3d {

struct YXGLExtensionManager;

/// Makes GLTextureHandle and GLTextureSettings objects, and knows the driver's limits for textures. Any thread.
class GLTextureManager : public iTextureManager {
    KW_CLASS(GLTextureManager, iTextureManager)
public:
    static constexpr unsigned MaxTextureUnits = 4;

    /// Reads the limits from the current context.
    static void init(const YXGLExtensionManager& extensions);

    static int getMaxTextureSize() { return s_maxTextureSize; }
    static unsigned getTextureUnitCount() { return s_textureUnitCount; }

    /// Set by the renderer, from the driver and the application's settings.
    static void setSupportsNonPowerOfTwo(bool supported) { s_supportsNonPowerOfTwo = supported; }
    static bool supportsNonPowerOfTwo() { return s_supportsNonPowerOfTwo; }
    /// The size of a texture that is to hold so many pixels: at least 1 x 1, and powers of two where need be.
    static Vec2i textureSizeFor(Vec2i pixels);

    SmartPtr<iTextureHandle> createTextureHandle(const Yx::Image& image, unsigned flags) override;
    SmartPtr<iTextureHandle> createBlankTextureHandle(Vec2i size, unsigned flags) override;
    SmartPtr<TextureSettings> createTextureSettings() override;

private:
    static inline std::atomic<int> s_maxTextureSize = 10000;
    static inline std::atomic<unsigned> s_textureUnitCount = 3;
    static inline std::atomic<bool> s_supportsNonPowerOfTwo = false;
};

} // namespace Yx3d
