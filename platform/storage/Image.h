#pragma once

#include "base/BaseNode.h"
#include "base/Result.h"
#include "base/String.h"
#include "base/Vec.h"

#include <filesystem>
#include <span>
#include <vector>

namespace Yx {

/// Which of a pixel's four bytes mean something. Grey is in the red byte.
enum class ImageFormat : unsigned { Color = 1, Grey = 4, Alpha = 0x1000, ColorAlpha = 0x1001, GreyAlpha = 0x1004 };

/// A picture with four bytes a pixel, red first, whatever its format. It has no lock.
///
/// In memory the BOTTOM row comes first, as OpenGL reads and writes it. Only `getColor` and `setColor` count rows
/// from the top, as a window does.
class Image : public BaseNode {
    KW_CLASS(Image, BaseNode)
public:
    Image() = default;
    /// Copies width x height pixels, bottom row first; without them every byte is 0.
    Image(int width, int height, ImageFormat format = ImageFormat::ColorAlpha, const void* pixels = nullptr);

    int getWidth() const { return m_size.x; }
    int getHeight() const { return m_size.y; }
    Vec2i getSize() const { return m_size; }
    bool isEmpty() const { return m_pixels.empty(); }

    ImageFormat getFormat() const { return m_format; }
    /// Leaves the bytes as they are.
    void setFormat(ImageFormat format) { m_format = format; }
    bool hasAlpha() const { return unsigned(m_format) & unsigned(ImageFormat::Alpha); }

    Rgba8* getImageData() { return m_pixels.data(); }
    const Rgba8* getImageData() const { return m_pixels.data(); }
    std::span<Rgba8> pixels() { return m_pixels; }
    std::span<const Rgba8> pixels() const { return m_pixels; }
    std::span<Rgba8> row(int fromBottom) { return pixels().subspan(size_t(fromBottom) * m_size.x, m_size.x); }
    std::span<const Rgba8> row(int fromBottom) const
    {
        return pixels().subspan(size_t(fromBottom) * m_size.x, m_size.x);
    }

    /// Outside the picture, reading gives zeros and writing does nothing.
    Rgba8 getColor(int x, int fromTop) const;
    void setColor(int x, int fromTop, Rgba8 color);
    void fill(Rgba8 color) { std::ranges::fill(m_pixels, color); }
    /// Copies `source` with its bottom left corner to that place. What does not fit is cut off.
    void paste(const Image& source, int x, int fromBottom);

    /// The file extension of the encoder for an image format: 0 is "png". Empty for an unknown format.
    static String getEncoderName(int format);
    /// Writes the picture in the format of the path's extension.
    Result encode(const std::filesystem::path& file) const;

    /// Scales the picture.
    void resize(int width, int height);
    /// The next mipmap level: each side halved, but at least 1.
    SmartPtr<Image> createHalfSizeCopy() const;
    /// A copy whose sides are powers of two, with the picture in its bottom left corner.
    SmartPtr<Image> create2PowerEmbeddedCopy(Rgba8 fillColor = {}) const;

private:
    bool contains(int x, int y) const { return Rect{0, 0, m_size.x, m_size.y}.contains({x, y}); }
    Image scaled(int width, int height) const;

    Vec2i m_size;
    ImageFormat m_format = ImageFormat::ColorAlpha;
    std::vector<Rgba8> m_pixels;
};

/// Every image owns its memory.
using ImageMemory = Image;

} // namespace Yx
