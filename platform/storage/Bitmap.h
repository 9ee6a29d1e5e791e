#pragma once

#include "storage/Image.h"

namespace Yx {

/// A picture with three bytes a pixel: blue, green, red. In memory the bottom row comes first and rows are padded to
/// four bytes, which is what OpenGL unpacks by default. Every coordinate counts rows from the top.
/// Several threads may set different pixels at once.
class Bitmap : public BaseNode {
    KW_CLASS(Bitmap, BaseNode)
public:
    Bitmap() = default;
    /// Black.
    Bitmap(int cols, int rows);
    explicit Bitmap(const Image& image);

    /// Black, of the new size.
    void reset(int cols, int rows);

    int sizeCols() const { return m_cols; }
    int sizeRows() const { return m_rows; }
    const unsigned char* getData() const { return m_bytes.data(); }

    Rgb8 getPixel(int col, int row) const;
    void setPixel(int col, int row, Rgb8 color);
    /// A copy of a rectangle; black where that lies outside.
    SmartPtr<Bitmap> getPixelPart(int col, int row, int cols, int rows) const;

private:
    static constexpr size_t BytesPerPixel = 3;

    size_t bytesPerRow() const { return (m_cols * BytesPerPixel + 3) / 4 * 4; }
    size_t offsetOf(int col, int row) const { return size_t(m_rows - 1 - row) * bytesPerRow() + col * BytesPerPixel; }

    int m_cols = 0, m_rows = 0;
    std::vector<unsigned char> m_bytes;
};

/// A bitmap that is filled pixel by pixel with colour words: red in the lowest byte, then green, then blue.
class BitmapPS : public Bitmap {
    KW_CLASS(BitmapPS, Bitmap)
public:
    BitmapPS() = default;
    BitmapPS(int cols, int rows) : Bitmap(cols, rows) {}

    using Bitmap::getPixel;
    using Bitmap::setPixel;
    void setPixel(int col, int row, uint32_t color)
    {
        setPixel(col, row, Rgb8{uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)});
    }
};

} // namespace Yx
