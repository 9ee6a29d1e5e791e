/*
 * Makes a panorama of the whole sphere by going backwards, from each pixel to a direction, from
 * there to the scan's cell and its point. The work is split into square tiles that run in parallel
 * and write separate pixels of shared images. These stay local until every tile is done, so the
 * caller's images change only on success.
 */
#include "points/scan/CompensatedColorizer.h"

#include "base/Parallel.h"
#include "geometry/VelmoPolar3d.h"
#include "points/scan/PointSet.h"

#include <atomic>

namespace Yx {
namespace {

constexpr double Turn = 2 * std::numbers::pi;
/// Beyond this a scan's step is taken for a fault of its angles.
constexpr int WidestPanorama = 1 << 16;
/// The side of the squares of pixels that are made at once.
constexpr int TileSize = 64;

} // namespace

// A turn divided by the column step, so a step of 0.001 gives 6283 columns. The clamp comes before
// the conversion to int, which a tiny step would otherwise overflow.
int CompensatedColorizer::naturalWidth(const ScanDataInterf& scan)
{
    const double step = std::abs(scan.getAngleIncrementH());
    if (!(step > 0))
        return 0;
    return int(std::clamp(std::round(Turn / step), 2.0, double(WidestPanorama)));
}

Result CompensatedColorizer::createCompensatedPanoramaImage(SmartPtr<ScanDataInterf> scan, cv::Mat& colour, int width,
                                                            int /*maxSize*/, std::shared_ptr<IProgress> progress,
                                                            std::function<bool()> cancel, Rgb8 background,
                                                            cv::Mat& distance, bool intensityOnly, bool withDistance)
{
    if (!scan || !scan->isAvailable() || !scan->getAngles().isKnown())
        return Result::NoUsableData;
    // Taken once: every thread asking the scan for them, pixel by pixel, would wait for the others.
    const ScanAngles angles = scan->getAngles();
    const Vec3f gains = scan->colorGains();
    const int columns = width > 0 ? std::min(width, WidestPanorama) : naturalWidth(*scan);
    // The height spans half a turn and the width a whole one, so pixels cover equal angles both
    // ways; a width of 1 still gets one row.
    const int rows = std::max(columns / 2, 1);
    const SmartPtr<MapColor> greys = scan->getPoints()->getMapColor();

    cv::Mat image(rows, columns, CV_8UC3);
    cv::Mat ranges = withDistance ? cv::Mat(rows, columns, CV_32FC1) : cv::Mat();
    std::atomic<bool> cancelled = false;
    std::atomic<int> pixelsDone = 0;
    // In tiles, so that both the grid, which lies column by column, and the image are read and written nearby.
    const int tileRows = (rows + TileSize - 1) / TileSize, tileColumns = (columns + TileSize - 1) / TileSize;
    // The tile counts are rounded up: 1000 columns make 16 tiles across, the last of them 40 wide.
    parallelFor(size_t(tileRows) * size_t(tileColumns), [&](size_t tile) {
        const int top = int(tile / size_t(tileColumns)) * TileSize, left = int(tile % size_t(tileColumns)) * TileSize;
        const int bottom = std::min(top + TileSize, rows), right = std::min(left + TileSize, columns);
        for (int row = top; row < bottom; ++row) {
            // The flag is shared, so once one thread sees the cancellation the others stop at
            // their next row, and tiles not yet begun return at their first.
            if (cancelled || (cancel && cancel())) {
                cancelled = true;
                return;
            }
            // Angles are taken at pixel centres: with 4 rows the first looks 67.5 degrees up and
            // the last 67.5 degrees down.
            VelmoPolar3d<double> direction{1, 0, std::numbers::pi / 2 - (row + 0.5) * std::numbers::pi / rows};
            for (int column = left; column < right; ++column) {
                direction.h = (column + 0.5) * Turn / columns;
                const ScanPt point = scan->getScanPt(
                    scan->hitTest(scan->cellInDirection(angles, Vec3f(direction.toCartesian()))), gains);
                Rgb8 shown = background;
                // A direction without a point keeps the background and gets the range 0.
                if (point.isValid()) {
                    shown = greys->getColor(point);
                    if (intensityOnly)
                        shown.r = shown.g = shown.b = greys->getGrey(point.getIntensity());
                }
                // OpenCV's usual channel order is blue, green, red.
                image.at<cv::Vec3b>(row, column) = {shown.b, shown.g, shown.r};
                if (withDistance)
                    ranges.at<float>(row, column) = point.isValid() ? point.position.length() : 0.0f;
            }
        }
        if (progress)
            progress->setProgress(double(pixelsDone += (bottom - top) * (right - left)) / (double(rows) * columns));
    });
    if (cancelled)
        return Result::Cancelled;
    colour = std::move(image);
    if (withDistance)
        distance = std::move(ranges);
    return Result::Ok;
}

} // namespace Yx
