#pragma once

#include "points/OctreeCache.h"
#include "support/TempFolder.h"

#include <vector>

namespace Yx {

/// Points that a test has placed by hand.
struct MemoryCloud : PointSource {
    std::vector<SourcePoint> points;
    bool colored = true;

    MemoryCloud(std::vector<SourcePoint> points = {}) : points(std::move(points)) {}

    /// `count` x `count` points from `corner`, one `right` and one `up` apart.
    MemoryCloud& addWall(const Vec3d<double>& corner, const Vec3d<double>& right, const Vec3d<double>& up, int count,
                         Rgb8 color)
    {
        for (int i = 0; i < count * count; ++i)
            points.push_back({corner + right * (i % count) + up * (i / count), color});
        return *this;
    }

    /// The file goes with the last holder of the octree.
    std::shared_ptr<ChunkedOctree> octree(const OctreeOptions& options = {}) const
    {
        struct Held {
            TempFolder folder;
            std::shared_ptr<ChunkedOctree> octree;
        };
        const auto held = std::make_shared<Held>();
        buildOctreeFile(*this, held->folder / "cloud", options);
        held->octree = ChunkedOctree::open(held->folder / "cloud");
        return {held, held->octree.get()};
    }

    void read(const Sink& sink) const override
    {
        constexpr size_t BatchSize = 10'000;
        for (size_t first = 0; first < points.size(); first += BatchSize) {
            const auto batch = std::span(points).subspan(first, std::min(BatchSize, points.size() - first));
            sink(batch, double(batch.size()) / points.size());
        }
    }
    std::string identity() const override { return std::to_string(points.size()) + " points in memory"; }
    bool hasColor() const override { return colored; }
};

/// For tests of passes that run without a loader.
inline void loadCompletely(ChunkedOctree& octree)
{
    for (size_t chunk = 0; chunk < octree.chunkCount(); ++chunk) {
        while (octree.nextLevelBytes(chunk) > 0)
            octree.loadNextLevel(chunk);
    }
}

} // namespace Yx
