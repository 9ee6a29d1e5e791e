#pragma once

#include "points/scan/ScanSource.h"

namespace Yx {

struct SampleSiteOptions {
    static constexpr uint64_t MaxPoints = 10'000'000'000;
    static constexpr int MaxStations = 10'000;
    /// What each station casts beforehand. Many rays go to the sky; this quick look tells how many more it takes.
    static constexpr double TrialRays = 12'000;

    uint64_t points = 5'000'000; ///< Measured by all stations together; met to a few percent.
    int stations = 8;
    Vec3d<double> origin; ///< Where on the map the origin of SiteGeometry lies.
};

/// Surveys SiteGeometry with a simulated scanner: one gridded scan for each station, coloured, with 1 mm of noise in
/// range (never more than 3 mm). The rays are cast, in parallel, each time a scan is read, and always alike.
/// Throws PointDataError for options out of range.
ScanSources scanSampleSite(const SampleSiteOptions& options = {});

} // namespace Yx
