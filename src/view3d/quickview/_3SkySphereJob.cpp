// The job that makes the panorama and its distances from the loaded points.

#include "view3d/quickview/_3SkySphere.h"

#include "points/scan/CompensatedColorizer.h"
#include "points/scan/PointSet.h"
#include "storage/Bitmap.h"
#include "view3d/quickview/_3Spinner.h"

#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <unistd.h>

namespace Yx3d {
namespace {

/// The niceness of a thread that yields to all others.
constexpr int LowestPriority = 19;

} // namespace

void _3SkySphere::createCompensatedPanoramaImage(SmartPtr<Yx::PointSet> pointSet, SmartPtr<Yx::ScanDataInterf> scanData,
                                                 SmartPtr<OglViewer> view)
{
    // Points that another thread holds may change or go while they are read: no lock, no image.
    Yx::PtDataAccessLock lock(pointSet->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
    if (lock.getStatus() != Yx::PtDataAccessLock::Status::Ok)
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
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(begin, end, 1),
        [&](const tbb::blocked_range<int>& range) {
            if (lowers)
                setpriority(PRIO_PROCESS, pid_t(gettid()), LowestPriority);
            body(range.begin(), range.end());
        },
        tbb::auto_partitioner(), context);
}

} // namespace Yx3d
