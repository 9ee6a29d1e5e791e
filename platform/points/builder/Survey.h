#pragma once

#include "points/OctreeFormat.h"
#include "points/PointSource.h"

#include <vector>

namespace Yx {

/// What a first reading tells about a cloud, and the shape of the octree that follows from it.
struct Survey {
    uint64_t pointCount = 0;
    BoundingBoxTemplate<double> bounds;
    /// The heights between which all but the outliers lie.
    double low = 0, high = 0;

    Vec3d<double> origin;
    double scale = 1;
    unsigned depth = 2;
    unsigned chunkLevel = 1;
    /// Of solid leaves. It holds where points are too few to tell, and no leaf is much larger.
    unsigned typicalLeafLevel = 0;
    /// The first key of every bucket but the first. A bucket is a run of whole chunks.
    std::vector<uint64_t> bucketStarts;

    static Survey of(const PointSource& source, size_t bucketPoints, const std::function<void(double share)>& advance);

    uint64_t keyOf(const Vec3d<double>& position) const
    {
        const double last = (1u << depth) - 1;
        const auto cell = [&](double offset) { return uint32_t(std::clamp(offset / scale, 0.0, last)); };
        return OctreeFormat::interleave(
            {cell(position.x - origin.x), cell(position.y - origin.y), cell(position.z - origin.z)});
    }
};

} // namespace Yx
