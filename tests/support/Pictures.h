#pragma once

#include "storage/Image.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

inline SmartPtr<Yx::Image> plainImage(Rgba8 color, Vec2i size = {4, 2},
                                      Yx::ImageFormat format = Yx::ImageFormat::ColorAlpha)
{
    auto image = make<Yx::Image>(size.x, size.y, format);
    image->fill(color);
    return image;
}

inline SmartPtr<_3Texture> textureOf(const Yx::Image& image, unsigned flags = TextureFlag::None)
{
    auto texture = make<_3Texture>();
    texture->setImage(&image, flags);
    return texture;
}

/// The red byte of the first pixel that the renderer would be given; -1 without any.
inline int firstRedOf(const _3Texture& texture)
{
    const auto handle = texture.getTextureHandle(0);
    return handle && !handle->getLevelData().empty() ? int(handle->getLevelData()[0]) : -1;
}

} // namespace Yx3d
