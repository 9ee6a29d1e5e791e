#pragma once

#include "base/Result.h"
#include "points/scan/ScanAngles.h"

#include <optional>
#include <vector>

namespace Yx {

class Bitmap;
class Object;
class PointSet;

/// A small picture that a scan brings along, so that it can be shown before its points are read: a grid of colours
/// with the angles it covers, columns and rows as in the scan.
struct ScanPreview {
    Vec2i size;
    std::vector<Rgb8> colors; ///< Column by column; black where the ray met nothing.
    ScanAngles angles;
};

/// Reads a scan's preview into a bitmap. Any thread, without a lock.
class PreviewImage {
public:
    /// The colour mode and the extraction mode that a panorama asks for.
    static constexpr int ColorMode = 2, ExtractMode = 1;

    static bool isPreviewImageAvailable(const PointSet& points, int colorMode);
    /// Makes `bitmap` the preview, a pixel for each of its cells. Result::Missing when the scan has none.
    static Result getPreviewImage(PointSet& points, SmartPtr<Bitmap> bitmap, int colorMode, Vec2i offset,
                                  int extractMode);
};

class ImageExporter {
public:
    /// Resamples a scan's preview in `bitmap` into the angles of a whole panorama: a turn over the preview's column
    /// step wide, half as high, column 0 at h = 0 and the zenith at the top; black where the scan looks nowhere.
    /// False when the scan has no preview.
    static bool resizeBitmapToFullAngleRange(Object* scan, SmartPtr<Bitmap> bitmap, bool keepColors);
};

} // namespace Yx
