/*
 * Keeps a picture as one array of pixels, bottom row first, and turns row numbers that count from
 * the top around before it touches them. Resizing and the mipmap copy both go through `scaled`,
 * which lets OpenCV work directly on the arrays of the two pictures. Encoding is left to
 * `ImageIO`.
 */
#include "storage/Image.h"

#include "storage/ImageIO.h"

#include <opencv2/imgproc.hpp>

#include <bit>
#include <cstring>

namespace Yx {

Image::Image(int width, int height, ImageFormat format, const void* pixels)
    : m_size(std::max(width, 0), std::max(height, 0)), m_format(format), m_pixels(size_t(m_size.x) * m_size.y)
{
    if (pixels && !isEmpty())
        std::memcpy(static_cast<void*>(m_pixels.data()), pixels, m_pixels.size() * sizeof(Rgba8));
}

Rgba8 Image::getColor(int x, int fromTop) const
{
    // In a picture 10 rows high, row 0 from the top is row 9 in memory.
    return contains(x, fromTop) ? row(m_size.y - 1 - fromTop)[x] : Rgba8();
}

void Image::setColor(int x, int fromTop, Rgba8 color)
{
    if (contains(x, fromTop))
        row(m_size.y - 1 - fromTop)[x] = color;
}

void Image::paste(const Image& source, int x, int fromBottom)
{
    // A negative position drops that many source columns or rows: x = -3 starts at source column 3
    // and target column 0.
    const int left = std::max(x, 0), right = std::min(x + source.getWidth(), m_size.x);
    const int top = std::min(fromBottom + source.getHeight(), m_size.y);
    // Without the test of left against right, a source wholly beside the picture would give
    // `subspan` a negative count.
    for (int y = std::max(fromBottom, 0); y < top && left < right; ++y)
        std::ranges::copy(source.row(y - fromBottom).subspan(left - x, right - left), &row(y)[left]);
}

Image Image::scaled(int width, int height) const
{
    Image result(width, height, m_format);
    if (!isEmpty() && !result.isEmpty()) {
        // The cast is needed because cv::Mat takes no const pointer; `resize` only reads from it.
        const cv::Mat from(m_size.y, m_size.x, CV_8UC4, const_cast<Rgba8*>(getImageData()));
        cv::Mat to(height, width, CV_8UC4, result.getImageData());
        const bool shrinks = width <= m_size.x && height <= m_size.y;
        cv::resize(from, to, to.size(), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    return result;
}

void Image::resize(int width, int height)
{
    if (m_size != Vec2i(width, height))
        *this = scaled(width, height);
}

SmartPtr<Image> Image::createHalfSizeCopy() const
{
    return make<Image>(scaled(std::max(m_size.x / 2, 1), std::max(m_size.y / 2, 1)));
}

SmartPtr<Image> Image::create2PowerEmbeddedCopy(Rgba8 fillColor) const
{
    // A 5 x 8 picture gets an 8 x 8 copy, and an empty side becomes 1.
    auto copy = make<Image>(int(std::bit_ceil(unsigned(m_size.x))), int(std::bit_ceil(unsigned(m_size.y))), m_format);
    copy->fill(fillColor);
    copy->paste(*this, 0, 0);
    return copy;
}

String Image::getEncoderName(int format)
{
    return format == 0 ? "png" : "";
}

Result Image::encode(const std::filesystem::path& file) const
{
    return ImageIO::saveImage(*this, file);
}

} // namespace Yx
