/*
 * Copies the small picture that a scan's source offers into a bitmap, and spreads such a bitmap
 * over a whole panorama. The second step asks the source again for the preview's angles, so the
 * bitmap passed to it must hold the preview of that same scan. Neither step touches the scan's
 * loaded points.
 */
#include "points/scan/PreviewImage.h"

#include "geometry/VelmoPolar3d.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"
#include "storage/Bitmap.h"

namespace Yx {
namespace {

constexpr double Turn = 2 * std::numbers::pi;

const ScanSource* sourceOf(const PointSet& points)
{
    return points.getSource().get();
}

} // namespace

bool PreviewImage::isPreviewImageAvailable(const PointSet& points, int /*colorMode*/)
{
    const ScanSource* source = sourceOf(points);
    return source && source->previewAngles().has_value();
}

Result PreviewImage::getPreviewImage(PointSet& points, SmartPtr<Bitmap> bitmap, int /*colorMode*/, Vec2i /*offset*/,
                                     int /*extractMode*/)
{
    const ScanSource* source = sourceOf(points);
    const std::optional<ScanPreview> preview = source ? source->readPreview() : std::nullopt;
    // Comes before the reset, so a missing preview leaves the bitmap as it was.
    if (!preview || !bitmap)
        return Result::Missing;
    bitmap->reset(preview->size.x, preview->size.y);
    for (int column = 0; column < preview->size.x; ++column) {
        // The colours run down each column: in a preview of 4 × 3, pixel (2, 1) is number 2 * 3 +
        // 1 = 7.
        for (int row = 0; row < preview->size.y; ++row)
            bitmap->setPixel(column, row, preview->colors[size_t(column) * size_t(preview->size.y) + size_t(row)]);
    }
    return Result::Ok;
}

bool ImageExporter::resizeBitmapToFullAngleRange(Object* scan, SmartPtr<Bitmap> bitmap, bool /*keepColors*/)
{
    const auto* shown = dynamicCast<PtSetObject>(scan);
    const auto points = shown ? shown->getPointSet() : nullptr;
    const ScanSource* source = points ? sourceOf(*points) : nullptr;
    const std::optional<ScanAngles> angles = source ? source->previewAngles() : std::nullopt;
    if (!angles || !angles->isKnown() || !bitmap || bitmap->sizeCols() < 1 || bitmap->sizeRows() < 1)
        return false;

    const Vec2i size{bitmap->sizeCols(), bitmap->sizeRows()};
    // If turn() is 2, a preview 500 columns wide becomes 1000 × 500. The lower bound of 2 keeps
    // the height at 1 or more.
    const int width = int(std::clamp(std::round(angles->turn() * size.x), 2.0, 65536.0)), height = width / 2;
    // A copy, since the reset below gives up the pixels that the loop reads.
    const SmartPtr<Bitmap> preview = bitmap->getPixelPart(0, 0, size.x, size.y);
    bitmap->reset(width, height);
    for (int y = 0; y < height; ++y) {
        // Angles are taken at pixel centres: with a height of 500, row 0 looks 0.18° below the
        // zenith.
        VelmoPolar3d<double> direction{1, 0, std::numbers::pi / 2 - (y + 0.5) * std::numbers::pi / height};
        for (int x = 0; x < width; ++x) {
            direction.h = (x + 0.5) * Turn / width;
            const SVec2d<double> shares = angles->toShares(Vec3f(direction.toCartesian()));
            // Takes the one cell that the ray falls into, without blending. Shares below 1 keep
            // the index inside: 0.999 of 400 columns is column 399. Other pixels stay as the reset
            // left them.
            if (shares.x < 1 && shares.y >= 0 && shares.y < 1)
                bitmap->setPixel(x, y, preview->getPixel(int(shares.x * size.x), int(shares.y * size.y)));
        }
    }
    return true;
}

} // namespace Yx
