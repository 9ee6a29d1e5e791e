#pragma once

#include "storage/Image.h"

namespace Yx {

/// Paints shapes into an image, clipped to it. Pixels count from the image's bottom row, as it lies in memory.
class Rasterizer : public BaseNode {
    KW_CLASS(Rasterizer, BaseNode)
public:
    /// Every pixel whose centre lies within `radius` of the centre; without `filled` only those near the rim.
    void rasterCircle(int x, int y, unsigned radius, Image& image, Rgba8 color, bool filled) const;
    /// Every pixel within `width` of the segment, so that it joins circles of that radius at its ends.
    void rasterBoldLine(int x0, int y0, int x1, int y1, unsigned width, Image& image, Rgba8 color) const;
    /// The square of `size` x `size` pixels around the pixel.
    void rasterSquare(int x, int y, int size, Image& image, Rgba8 color) const;
};

} // namespace Yx
