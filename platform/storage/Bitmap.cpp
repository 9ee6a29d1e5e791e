/*
 * Sizes, fills and copies the byte buffer of a picture. Pixels are found through offsetOf, which
 * checks no range, so getPixel and setPixel need coordinates inside the picture; getPixelPart
 * clips its rectangle itself.
 */
#include "storage/Bitmap.h"

namespace Yx {

Bitmap::Bitmap(int cols, int rows)
    : m_cols(std::max(cols, 0)), m_rows(std::max(rows, 0)), m_bytes(bytesPerRow() * m_rows)
{}

void Bitmap::reset(int cols, int rows)
{
    m_cols = std::max(cols, 0);
    m_rows = std::max(rows, 0);
    m_bytes.assign(bytesPerRow() * m_rows, 0);
}

Bitmap::Bitmap(const Image& image) : Bitmap(image.getWidth(), image.getHeight())
{
    // Image row 0 becomes the bottom row, and alpha is dropped.
    for (int row = 0; row < m_rows; ++row)
        for (int col = 0; const Rgba8& pixel : image.row(m_rows - 1 - row))
            setPixel(col++, row, {pixel.r, pixel.g, pixel.b});
}

Rgb8 Bitmap::getPixel(int col, int row) const
{
    const unsigned char* bgr = &m_bytes[offsetOf(col, row)];
    return {bgr[2], bgr[1], bgr[0]};
}

void Bitmap::setPixel(int col, int row, Rgb8 color)
{
    unsigned char* bgr = &m_bytes[offsetOf(col, row)];
    bgr[0] = color.b, bgr[1] = color.g, bgr[2] = color.r;
}

SmartPtr<Bitmap> Bitmap::getPixelPart(int col, int row, int cols, int rows) const
{
    auto part = make<Bitmap>(cols, rows);
    const Rect shared{std::max(col, 0), std::max(row, 0), std::min(col + cols, m_cols), std::min(row + rows, m_rows)};
    // With col = -2 and cols = 5, columns 0 to 2 land in columns 2 to 4 of the part. A negative
    // width would turn into a huge unsigned count, hence the check.
    for (int y = shared.top; y < shared.bottom && shared.width() > 0; ++y)
        std::copy_n(&m_bytes[offsetOf(shared.left, y)], shared.width() * BytesPerPixel,
                    &part->m_bytes[part->offsetOf(shared.left - col, y - row)]);
    return part;
}

} // namespace Yx
