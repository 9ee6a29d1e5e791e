#pragma once

#include "gl/GlName.h"

#include <memory>

namespace Tgx {

/// A 2D texture of one level. None of its operations changes a binding. Render thread.
class Texture {
public:
    enum class Format {
        Float = 1, ///< One float a pixel, read as red.
        Bgr = 2,   ///< Three bytes, blue first.
        Rgb = 3,
        Rgba = 4,
        Depth = 5, ///< Given as floats.
    };

    /// Filters are GL_LINEAR or GL_NEAREST, wrappings GL_REPEAT or the like. Throws Exception for an impossible size.
    Texture(int width, int height, Format format, unsigned minFilter, unsigned magFilter, unsigned wrapS,
            unsigned wrapT);

    /// The longest side that the driver accepts.
    static unsigned maxSize();

    /// All pixels; each row starts at a multiple of `rowAlignment` bytes.
    void setData(const void* pixels, int rowAlignment = 4);

    unsigned getName() const { return m_name; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    Format getFormat() const { return m_format; }

private:
    SharedName m_name;
    int m_width, m_height;
    Format m_format;
};

/// A framebuffer that draws into textures. Render thread.
class Target {
public:
    /// `depth` may be null.
    Target(std::shared_ptr<Texture> color, std::shared_ptr<Texture> depth);

    const std::shared_ptr<Texture>& getColorBuffer() const { return m_color; }
    const std::shared_ptr<Texture>& getDepthBuffer() const { return m_depth; }
    /// The framebuffer in the current context. Throws Exception when the textures do not make a complete one.
    unsigned getName();

private:
    std::shared_ptr<Texture> m_color, m_depth;
    PerContextName m_framebuffer;
};

} // namespace Tgx
