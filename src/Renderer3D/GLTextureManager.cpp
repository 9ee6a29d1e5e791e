/*
 * Holds the driver's texture limits in static atomics and makes the texture objects that depend on
 * them; until init has run, the defaults in the class apply.
 */
#include "Renderer3D/GLTextureManager.h"

#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/GLTextureSettings.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "gl/Gl.h"

#include <bit>

namespace Yx3d {

void GLTextureManager::init(const YXGLExtensionManager& extensions)
{
    s_maxTextureSize = Tgx::getInteger(GL_MAX_TEXTURE_SIZE);
    // A driver with 8 units yields 4, the most this code uses.
    s_textureUnitCount =
        extensions.multitexture ? std::min(unsigned(Tgx::getInteger(GL_MAX_TEXTURE_UNITS)), MaxTextureUnits) : 1;
}

Vec2i GLTextureManager::textureSizeFor(Vec2i pixels)
{
    const auto fit = [](int side) {
        // Raised to 1 before the cast, which would turn a negative side into a huge one. The
        // driver's maximum is applied later, by the handle.
        side = std::max(side, 1);
        return supportsNonPowerOfTwo() ? side : int(std::bit_ceil(unsigned(side)));
    };
    return {fit(pixels.x), fit(pixels.y)};
}

SmartPtr<iTextureHandle> GLTextureManager::createTextureHandle(const Yx::Image& image, unsigned flags)
{
    return make<GLTextureHandle>(image, flags);
}

SmartPtr<iTextureHandle> GLTextureManager::createBlankTextureHandle(Vec2i size, unsigned flags)
{
    return make<GLTextureHandle>(textureSizeFor(size), flags);
}

SmartPtr<TextureSettings> GLTextureManager::createTextureSettings()
{
    return make<GLTextureSettings>();
}

} // namespace Yx3d
