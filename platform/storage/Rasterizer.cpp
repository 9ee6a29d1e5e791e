/*
 * Paints circles, thick lines and squares by testing or filling each pixel of a box around the
 * shape. The box is first clipped to the image, so the painting itself needs no bounds checks.
 */
#include "storage/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace Yx {

namespace {

/// Calls `paint(x, y)` for each pixel of the box that lies in the image.
template <class Paint>
void forClippedBox(const Image& image, int left, int bottom, int right, int top, const Paint& paint)
{
    // A box wholly outside ends up with its limits crossed, and the loops do not run.
    left = std::max(left, 0), bottom = std::max(bottom, 0);
    right = std::min(right, image.getWidth() - 1), top = std::min(top, image.getHeight() - 1);
    for (int y = bottom; y <= top; ++y) {
        for (int x = left; x <= right; ++x)
            paint(x, y);
    }
}

} // namespace

void Rasterizer::rasterCircle(int x, int y, unsigned radius, Image& image, Rgba8 color, bool filled) const
{
    // The cap keeps the conversion to int from turning a huge radius negative.
    const int r = int(std::min(radius, 1u << 16));
    // Squared distances spare a root. An inner bound of -1 lets the centre's distance of 0 pass; a
    // rim of radius 3 takes squared distances above 4 and up to 9.
    const double outer = double(r) * r, inner = filled ? -1 : (r - 1.0) * (r - 1.0);
    forClippedBox(image, x - r, y - r, x + r, y + r, [&](int px, int py) {
        const double squared = double(px - x) * (px - x) + double(py - y) * (py - y);
        if (squared <= outer && squared > inner)
            image.row(py)[px] = color;
    });
}

void Rasterizer::rasterBoldLine(int x0, int y0, int x1, int y1, unsigned width, Image& image, Rgba8 color) const
{
    const int w = int(std::min(width, 1u << 16));
    const double dx = x1 - x0, dy = y1 - y0, length = dx * dx + dy * dy;
    forClippedBox(image, std::min(x0, x1) - w, std::min(y0, y1) - w, std::max(x0, x1) + w, std::max(y0, y1) + w,
                  [&](int px, int py) {
                      // The nearest point of the segment, as a fraction of its way; `length` is
                      // the squared length. From (0, 0) to (10, 0), pixel (13, 4) gets t = 1 and
                      // lies 5 from the end, so a width of 5 paints it. A segment without length
                      // becomes a disc.
                      const double t =
                          length > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length, 0.0, 1.0) : 0;
                      const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                      if (ex * ex + ey * ey <= double(w) * w)
                          image.row(py)[px] = color;
                  });
}

void Rasterizer::rasterSquare(int x, int y, int size, Image& image, Rgba8 color) const
{
    // An even size reaches one pixel further right and up: size 4 covers x - 1 to x + 2.
    const int before = (size - 1) / 2;
    forClippedBox(image, x - before, y - before, x - before + size - 1, y - before + size - 1,
                  [&](int px, int py) { image.row(py)[px] = color; });
}

} // namespace Yx
