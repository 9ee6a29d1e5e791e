#pragma once

#include "base/Result.h"
#include "storage/Image.h"

namespace Yx {

/// One picture of an overview map. A pixel with an alpha of 0 shows nothing of the scans.
/// The operations that make one leave `image` alone when they fail, and give Result::OutOfRange for a bad size.
class OverviewMapImage : public Image {
    KW_CLASS(OverviewMapImage, Image)
public:
    static Result create(int width, int height, Rgba8 color, SmartPtr<OverviewMapImage>& image);
    /// Bottom row first. Result::Missing when no pixel shows anything.
    static Result createFromRawData(int width, int height, std::span<const Rgba8> pixels,
                                    SmartPtr<OverviewMapImage>& image);
    /// The part with that bottom left corner, which must lie wholly inside.
    Result copyPart(SmartPtr<OverviewMapImage>& image, int x, int y, int width, int height) const;

private:
    using Image::Image;
};

} // namespace Yx
