#pragma once

#include "points/OctreeFormat.h"

#include <optional>
#include <vector>

// From points to nodes. Except for sortByKey, everything here takes its points sorted.

namespace Yx {

void sortByKey(std::vector<OctreeFormat::KeyedPoint>& points);

/// Calls `visit` with the points of each cell of `level` that has any.
void forEachCell(std::span<const OctreeFormat::KeyedPoint> points, unsigned level, auto visit)
{
    while (!points.empty()) {
        const uint64_t lastKey = points.front().key | OctreeFormat::bitsBelow(level);
        const auto end = std::ranges::partition_point(points, [=](const auto& point) { return point.key <= lastKey; });
        const size_t count = end - points.begin();
        visit(points.first(count));
        points = points.subspan(count);
    }
}

/// For each level, how many of its cells hold a point.
using CellCounts = std::array<uint64_t, OctreeFormat::MaxDepth + 2>;
CellCounts countCells(std::span<const OctreeFormat::KeyedPoint> points);

/// The finest level whose cells still join up to a surface without holes. Nothing when the points are too few to tell.
std::optional<unsigned> closingLevel(std::span<const OctreeFormat::KeyedPoint> points);

/// Sums up points for the node that stands for them. Sums are exact, so a colour does not drift from level to level.
struct PointSum {
    uint64_t count = 0, red = 0, green = 0, blue = 0;

    void operator+=(const PointSum& other)
    {
        count += other.count, red += other.red, green += other.green, blue += other.blue;
    }
    Rgb8 meanColor() const;
    pc2_OctreeNode innerNode(uint8_t childMask, size_t firstChild) const;
};

/// The subtree of one chunk.
struct ChunkNodes {
    struct Shape {
        unsigned chunkLevel;
        bool solidLeaves;
        unsigned typicalLeafLevel;
        unsigned depth; ///< Of the whole tree.
    };

    /// Up to the chunk level, which holds the root alone.
    std::vector<std::vector<pc2_OctreeNode>> levels;
    PointSum sum;

    static ChunkNodes of(std::span<const OctreeFormat::KeyedPoint> points, const Shape& shape);
};

} // namespace Yx
