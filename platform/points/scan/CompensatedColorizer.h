#pragma once

#include "base/Result.h"
#include "points/scan/ScanDataInterf.h"

#include <functional>
#include <memory>
#include <opencv2/core/mat.hpp>

namespace Yx {

/// Reports how far long work has come, from 0 to 1. Any thread.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void setProgress(double fraction) = 0;
};

/// Resamples a scan's grid by direction into a panorama of the whole sphere, which compensates the scanner's tilt
/// and uneven steps: each pixel shows the cell that holds its direction. Any thread; the caller holds the point lock.
class CompensatedColorizer {
public:
    /// `colour` becomes an 8-bit BGR image a turn over the column step wide (or `width` wide, when that is above 0)
    /// and half as high, column 0 at h = 0 and row 0 at the zenith; pixels without a point get `background`. A cell
    /// without a colour of its own shows its intensity in grey, as do all with `intensityOnly`. With `withDistance`,
    /// `distance` becomes a float image of the same size with each point's range, 0.0 where there is none.
    /// `maxSize` is the caller's limit, which it applies itself afterwards; it does not change the image.
    /// `cancel` is asked before every row of pixels; Result::Cancelled when it answered true,
    /// Result::NoUsableData for a scan without points or known angles.
    Result createCompensatedPanoramaImage(SmartPtr<ScanDataInterf> scan, cv::Mat& colour, int width, int maxSize,
                                          std::shared_ptr<IProgress> progress, std::function<bool()> cancel,
                                          Rgb8 background, cv::Mat& distance, bool intensityOnly, bool withDistance);

    /// The width that a scan's panorama has by nature; 0 while its angles are unknown.
    static int naturalWidth(const ScanDataInterf& scan);
};

} // namespace Yx
