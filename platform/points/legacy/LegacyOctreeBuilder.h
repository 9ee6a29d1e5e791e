#pragma once

#include "points/PointSource.h"
#include "points/legacy/OctreeLeaf.h"

namespace Yx {

struct LegacyOctreeInput {
    const PointSource* points = nullptr;
    ScanDataOctInterf scan;
};

struct LegacyOctreeOptions {
    bool groupedByScan = true; ///< Otherwise the scans of a leaf are shuffled into each other.
    unsigned maxLeafPoints = 20'000;
};

/// Builds an octree of leaves in memory, at 10 bytes a point and about 32 while it works. A scan's id is its index in
/// `inputs`. The positions must be small enough for floats, as they are on their way to OpenGL; leaves lose at most
/// half a millimetre more. Never null: a cloud without points has a childless root.
/// Throws PointDataError and PointWorkCancelled.
SmartPtr<OctreeBaseNode> buildLegacyOctree(std::span<const LegacyOctreeInput> inputs,
                                           const LegacyOctreeOptions& options = {}, const PointProgress& progress = {});

} // namespace Yx
