#pragma once

#include "points/PointSource.h"

#include <filesystem>

namespace Yx {

enum class LeafKind {
    /// Leaves are cubes about as wide as the points are apart, so surfaces are closed from any distance and hide what
    /// is behind them. The points themselves stay in the file, for ChunkedOctree::readPoints.
    Solid,
    /// Every point is drawn by itself, at its own place.
    OctantPath,
};

struct OctreeOptions {
    LeafKind leaves = LeafKind::Solid;
    /// How many points a thread sorts at a time, at 24 bytes each. This, not the cloud's size, sets the memory needed.
    size_t bucketPoints = 1 << 20;
    PointProgress progress;
};

/// Writes the chunked octree of `source`, which it reads twice, to `target`. The file appears whole or not at all.
/// A unit is 1 mm or less in clouds up to 2 km across, and a two-millionth of the extent in larger ones.
/// Throws PointDataError and PointWorkCancelled.
void buildOctreeFile(const PointSource& source, const std::filesystem::path& target, const OctreeOptions& options = {});

} // namespace Yx
