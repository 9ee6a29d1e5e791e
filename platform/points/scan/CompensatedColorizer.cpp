#include "points/scan/CompensatedColorizer.h"

#include "geometry/VelmoPolar3d.h"
#include "points/scan/PointSet.h"

#include <atomic>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace Yx {
namespace {

constexpr double Turn = 2 * std::numbers::pi;
/// Beyond this a scan's step is taken for a fault of its angles.
constexpr int WidestPanorama = 1 << 16;

} // namespace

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
    const int columns = width > 0 ? std::min(width, WidestPanorama) : naturalWidth(*scan);
    const int rows = std::max(columns / 2, 1);
    const SmartPtr<MapColor> greys = scan->getPoints()->getMapColor();

    cv::Mat image(rows, columns, CV_8UC3);
    cv::Mat ranges = withDistance ? cv::Mat(rows, columns, CV_32FC1) : cv::Mat();
    std::atomic<bool> cancelled = false;
    std::atomic<int> rowsDone = 0;
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& range) {
        for (int row = range.begin(); row < range.end(); ++row) {
            if (cancelled || (cancel && cancel())) {
                cancelled = true;
                return;
            }
            VelmoPolar3d<double> direction{1, 0, std::numbers::pi / 2 - (row + 0.5) * std::numbers::pi / rows};
            auto* pixels = image.ptr<cv::Vec3b>(row);
            float* distances = withDistance ? ranges.ptr<float>(row) : nullptr;
            for (int column = 0; column < columns; ++column) {
                direction.h = (column + 0.5) * Turn / columns;
                const ScanPt point =
                    scan->getScanPt(scan->hitTest(scan->directionToCell(Vec3f(direction.toCartesian()))));
                Rgb8 shown = background;
                if (point.isValid()) {
                    shown = intensityOnly ? Rgb8{greys->getGrey(point.getIntensity()), 0, 0} : greys->getColor(point);
                    if (intensityOnly)
                        shown.g = shown.b = shown.r;
                }
                pixels[column] = {shown.b, shown.g, shown.r};
                if (distances)
                    distances[column] = point.isValid() ? point.position.length() : 0.0f;
            }
            if (progress)
                progress->setProgress(double(++rowsDone) / rows);
        }
    });
    if (cancelled)
        return Result::Cancelled;
    colour = std::move(image);
    if (withDistance)
        distance = std::move(ranges);
    return Result::Ok;
}

} // namespace Yx
