#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <span>

namespace Yx {
class Image;
}

namespace Yx3d {

class TextureSettings;

/// How a texture is stored and sampled. Without any flag it is mip-mapped, repeating and filtered.
namespace TextureFlag {
enum : unsigned {
    None = 0,
    NoMipmaps = 1, ///< Also lets the texture keep a size that is no power of two.
    ClampT = 2,
    ClampS = 4,
    Nearest = 8,
    Depth = 16,
    Stencil = 32, ///< Depth and stencil in one texture.
    Clamp = ClampS | ClampT,
    Framebuffer = NoMipmaps | Clamp | Nearest,
};
}

/// The pixels of one texture, fixed when it is made. It keeps no reference to the image they came from, and whatever
/// the graphics driver holds for it goes with its last reference. Any thread.
class iTextureHandle : public BaseNode {
    KW_CLASS(iTextureHandle, BaseNode)
public:
    virtual unsigned getFlags() const = 0;
    /// 0 for a handle whose pixels did not fit into memory.
    virtual size_t getLevelCount() const = 0;
    /// 0 x 0 past the last level.
    virtual Vec2i getLevelSize(size_t level = 0) const = 0;
    /// Packed rows, the bottom one first. Empty past the last level, and for a blank texture.
    virtual std::span<const std::byte> getLevelData(size_t level = 0) const = 0;
    virtual int getComponentCount() const = 0;
};

/// Makes what a _3Texture holds, in the form that the renderer needs. Any thread.
class iTextureManager : public BaseNode {
    KW_CLASS(iTextureManager, BaseNode)
public:
    /// `flags` are TextureFlag bits. The image is left as it is.
    virtual SmartPtr<iTextureHandle> createTextureHandle(const Yx::Image& image, unsigned flags) = 0;
    /// A transparent black texture to draw or copy into; it takes no system memory.
    virtual SmartPtr<iTextureHandle> createBlankTextureHandle(Vec2i size, unsigned flags) = 0;
    /// Initialised, with the default functions.
    virtual SmartPtr<TextureSettings> createTextureSettings() = 0;
};

} // namespace Yx3d
