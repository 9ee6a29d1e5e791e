#pragma once

#include "Renderer3D/iTextureManager.h"

#include <vector>

namespace Yx3d {

class GLTextureCache;

/// One mip-map level.
struct GLTextureData {
    Vec2i size;
    std::vector<std::byte> bytes;
};

/// A 2D texture as a chain of levels in system memory. It gets a GL texture when it is first drawn.
class GLTextureHandle : public iTextureHandle {
    KW_CLASS(GLTextureHandle, iTextureHandle)
public:
    GLTextureHandle(const Yx::Image& image, unsigned flags);
    /// A blank texture of one level.
    GLTextureHandle(Vec2i size, unsigned flags);
    ~GLTextureHandle() override;

    unsigned getFlags() const override { return m_flags; }
    size_t getLevelCount() const override { return m_levels.size(); }
    Vec2i getLevelSize(size_t level = 0) const override;
    std::span<const std::byte> getLevelData(size_t level = 0) const override;
    int getComponentCount() const override;

    /// GL_RGBA, GL_RGB, GL_LUMINANCE or GL_ALPHA.
    unsigned getPixelFormat() const { return m_pixelFormat; }
    /// What all levels take in the driver.
    size_t getByteSize() const;

    /// The GL texture, uploaded first if need be; 0 without a cache. Changes no binding. Render thread.
    /// GL hands out the names of deleted textures again: only the handle tells whether a binding is still right.
    unsigned getTextureName(GLTextureCache* cache);

private:
    friend class GLTextureCache;

    void buildLevels(const Yx::Image& image);
    void addLevel(const Yx::Image& image);
    unsigned upload() const;
    void setSamplingParameters() const;
    void uploadLevel(int level) const;

    const unsigned m_flags;
    unsigned m_pixelFormat;
    std::vector<GLTextureData> m_levels;
    std::atomic<unsigned> m_glName = 0; ///< Written by the cache; 0 while the handle is not in it.
};

} // namespace Yx3d
