/*
 * Creates and resizes framebuffer textures, putting both through the same size rule so that they
 * match framebuffers sized by it.
 */
#include "Renderer3D/iFrameBuffer3D.h"

#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/GLTextureManager.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

SmartPtr<_3Texture> iOffscreenFramebuffer3D::createFbTexture(Vec2i size, Content content)
{
    // The flags add up: a combined depth and stencil texture carries all three, a colour texture
    // only this one.
    unsigned flags = TextureFlag::Framebuffer;
    if (content != Content::Color)
        flags |= TextureFlag::Depth;
    if (content == Content::DepthAndStencil)
        flags |= TextureFlag::Stencil;

    auto texture = make<_3Texture>();
    texture->setTexture(0, make<GLTextureHandle>(GLTextureManager::textureSizeFor(size), flags));
    return texture;
}

void iOffscreenFramebuffer3D::resizeFbTexture(_3Texture& texture, Vec2i size)
{
    size = GLTextureManager::textureSizeFor(size);
    texture.resizeTexture(size.x, size.y);
}

} // namespace Yx3d
