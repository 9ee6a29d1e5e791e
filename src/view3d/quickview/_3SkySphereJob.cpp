// The job that makes the panorama and its distances from the loaded points.

#include "view3d/quickview/_3SkySphere.h"

#include "base/Parallel.h"
#include "points/scan/CompensatedColorizer.h"
#include "points/scan/PointSet.h"
#include "storage/Bitmap.h"
#include "view3d/quickview/_3Spinner.h"

#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <unistd.h>

namespace Yx3d {
namespace {

/// How far below the process a thread of the lowest priority runs: as far as the visibility kernels' workers, which
/// are the same threads. Much further, and they would starve whenever other programs keep the machine busy.
constexpr int LowestPriorityStep = 2;

/// Taken before any thread was lowered: the main thread, whose niceness the process's stands for, may be one of them.
int lowestPriority()
{
    static const int lowest = getpriority(PRIO_PROCESS, id_t(getpid())) + LowestPriorityStep;
    return lowest;
}

} // namespace

void _3SkySphere::createCompensatedPanoramaImage(SmartPtr<Yx::PointSet> pointSet, SmartPtr<Yx::ScanDataInterf> scanData,
                                                 SmartPtr<OglViewer> view)
{
    // Points that another thread holds may change or go while they are read: no lock, no image. The lock has tried
    // once and waited its while; asking again would wait as long once more.
    Yx::PtDataAccessLock lock(pointSet->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
    if (!lock.isLocked() && lock.getStatus() != Yx::PtDataAccessLock::Status::Ok)
        return;

    const int maxSize = int(view->getMaxTextureSize());
    cv::Mat colour, distance;
    Yx::CompensatedColorizer colorizer;
    const Result result = colorizer.createCompensatedPanoramaImage(
        scanData, colour, -1, maxSize, nullptr, [this] { return m_cancelRequested.load(); }, Rgb8{0, 0, 0}, distance,
        false, true);
    lock.unlock();
    // A job that was called off ends as one whose images were not shown.
    if (result == Result::Cancelled && m_cancelRequested)
        m_imageState = Ready;
    if (result != Result::Ok)
        return;

    const bool depth = m_depthEnabled;
    if (depth) {
        fillInvalidDistancesWithNeighborDistances(distance);
        distance.setTo(NoDistance, distance == 0.0f);
    }
    fitToTextureSize(colour, depth ? &distance : nullptr, maxSize);

    auto bitmap = make<Yx::Bitmap>(colour.cols, colour.rows);
    if (bitmap->sizeCols() != colour.cols || bitmap->sizeRows() != colour.rows)
        return;
    parallelFor(
        0, colour.rows,
        [&](int first, int last) {
            for (int row = first; row < last; ++row) {
                const auto* pixels = colour.ptr<cv::Vec3b>(row);
                for (int column = 0; column < colour.cols; ++column)
                    bitmap->setPixel(column, row, Rgb8{pixels[column][2], pixels[column][1], pixels[column][0]});
            }
        },
        0);
    // The texture's first row is the panorama's lowest, as the bitmap keeps it.
    if (depth)
        cv::flip(distance, distance, 0);

    if (!m_cancelRequested)
        queueCompensatedTextures(bitmap, depth ? distance : cv::Mat());
    m_imageState = Ready;
}

void _3SkySphere::fitToTextureSize(cv::Mat& colour, cv::Mat* distance, int maxSize)
{
    if (maxSize <= 0 || maxSize >= colour.cols)
        return;
    // Only the width is limited: a panorama is twice as wide as it is high.
    const double scale = double(maxSize) / colour.cols;
    const cv::Size reduced(int(colour.cols * scale), int(colour.rows * scale));
    cv::resize(colour, colour, reduced, 0, 0, cv::INTER_LINEAR);
    if (distance)
        cv::resize(*distance, *distance, reduced, 0, 0, cv::INTER_LINEAR);
}

void _3SkySphere::fillInvalidDistancesWithNeighborDistances(cv::Mat& distance)
{
    cv::Mat filled = distance.clone();
    for (int y = 0; y < distance.rows; ++y) {
        float* out = filled.ptr<float>(y);
        for (int x = 0; x < distance.cols; ++x) {
            if (out[x] != 0.0f)
                continue;
            float nearest = std::numeric_limits<float>::max();
            for (int row = std::max(y - FillRadius, 0); row <= std::min(y + FillRadius, distance.rows - 1); ++row) {
                const float* in = distance.ptr<float>(row);
                for (int column = std::max(x - FillRadius, 0); column <= std::min(x + FillRadius, distance.cols - 1);
                     ++column) {
                    if (in[column] > 0.0f)
                        nearest = std::min(nearest, in[column]);
                }
            }
            if (nearest != std::numeric_limits<float>::max())
                out[x] = nearest;
        }
    }
    distance = filled;
}

void _3SkySphere::parallelFor(int begin, int end, const std::function<void(int, int)>& body, int mode)
{
    if (end <= begin)
        return;
    // A thread cannot be raised above the others here, so mode 2 runs as mode 1. The lowest priority stays with the
    // pool's thread afterwards, as the visibility kernels want it anyway.
    const bool lowers = mode != 1 && mode != 2;
    const int lowest = lowers ? lowestPriority() : 0;
    // On the pool, through the helper that a thread checker can follow, in parts enough to keep every thread busy.
    constexpr int MostParts = 256;
    const int size = end - begin, parts = std::min(size, MostParts);
    Kw_1_1::parallelFor(size_t(parts), [&](size_t part) {
        if (lowers)
            setpriority(PRIO_PROCESS, id_t(gettid()), lowest);
        body(begin + int(int64_t(size) * int64_t(part) / parts),
             begin + int(int64_t(size) * int64_t(part + 1) / parts));
    });
}

} // namespace Yx3d
