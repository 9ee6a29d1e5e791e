/*
 * Makes overview map pictures in one colour, from raw pixels or as a part of another, and sets the
 * caller's pointer only once the picture is complete.
 */
#include "storage/OverviewMapImage.h"

namespace Yx {

Result OverviewMapImage::create(int width, int height, Rgba8 color, SmartPtr<OverviewMapImage>& image)
{
    if (width < 1 || height < 1)
        return Result::OutOfRange;
    image = new OverviewMapImage(width, height);
    image->fill(color);
    return Result::Ok;
}

Result OverviewMapImage::createFromRawData(int width, int height, std::span<const Rgba8> pixels,
                                           SmartPtr<OverviewMapImage>& image)
{
    // The product is taken in size_t, so that two large sides cannot overflow an int and match a
    // short span.
    if (width < 1 || height < 1 || pixels.size() != size_t(width) * height)
        return Result::OutOfRange;
    if (std::ranges::all_of(pixels, [](Rgba8 pixel) { return pixel.a == 0; }))
        return Result::Missing;
    image = new OverviewMapImage(width, height, ImageFormat::ColorAlpha, pixels.data());
    return Result::Ok;
}

Result OverviewMapImage::copyPart(SmartPtr<OverviewMapImage>& image, int x, int y, int width, int height) const
{
    // Subtracting from the size avoids the overflow that x + width could have.
    if (x < 0 || y < 0 || width < 1 || height < 1 || width > getWidth() - x || height > getHeight() - y)
        return Result::OutOfRange;
    const SmartPtr<OverviewMapImage> part = new OverviewMapImage(width, height);
    // Shifted by the negated corner, the source pixel (x, y) lands on (0, 0) of the part.
    part->paste(*this, -x, -y);
    image = part;
    return Result::Ok;
}

} // namespace Yx
