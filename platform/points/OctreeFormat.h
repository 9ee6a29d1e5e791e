#pragma once

#include "geometry/Box.h"
#include "points/Pc2Octree.h"

#include <array>
#include <ranges>
#include <span>

/// The cache file of a chunked octree: a Header, then blocks in any order. Every block is found through an Extent
/// that carries its checksum. The file is for this machine only, so records are stored as they lie in memory.
namespace Yx::OctreeFormat {

/// Three bits a level fill a 64-bit key.
constexpr unsigned MaxDepth = 21;
/// This many levels below the chunk roots are read on opening and never evicted. They make the first picture, and
/// they are what a view shows for a moment when it turns to something new.
constexpr unsigned PreviewLevels = 3;
/// Where every leaf's path lies, seen from the leaf.
constexpr uint32_t InlinePathOffset = offsetof(pc2_OctreeNode, payload);

constexpr unsigned previewLevel(unsigned chunkLevel)
{
    return chunkLevel - std::min(chunkLevel, PreviewLevels);
}

struct Extent {
    uint64_t offset = 0;
    uint64_t bytes = 0;
    uint64_t checksum = 0;
};

struct Header {
    /// Changes with the layout, and with anything that makes the builder give another tree.
    static constexpr std::array<char, 8> Magic{'Y', 'x', 'O', 'c', 't', 'r', '0', '4'};

    std::array<char, 8> magic = Magic;
    uint64_t fileSize = 0;
    uint64_t pointCount = 0;
    BoundingBoxTemplate<double> bounds;
    Vec3d<double> origin;
    double scale = 1;
    uint16_t depth = 0;
    uint16_t chunkLevel = 0;
    uint32_t solidLeaves = 0;
    Extent identity;
    /// For each chunk, chunkLevel + 1 Extents: its node arrays by level, then its KeyedPoints if the leaves are solid.
    Extent chunkDirectory;
    std::array<Extent, MaxDepth + 1> topLevels; ///< From the chunk level up.
    uint64_t checksum = 0;                      ///< Of everything above.
};

/// A point as the octant path from the root to its unit cell. Sorting by key gives the tree's depth-first order.
struct [[gnu::packed, gnu::aligned(4)]] KeyedPoint
{
    uint64_t key;
    uint8_t red, green, blue, unused;
};

constexpr uint64_t interleave(const Vec3d<uint32_t>& cell)
{
    const auto spread = [](uint64_t v) {
        v = (v | v << 32) & 0x001F00000000FFFF;
        v = (v | v << 16) & 0x001F0000FF0000FF;
        v = (v | v << 8) & 0x100F00F00F00F00F;
        v = (v | v << 4) & 0x10C30C30C30C30C3;
        return (v | v << 2) & 0x1249249249249249;
    };
    return spread(cell.x) | spread(cell.y) << 1 | spread(cell.z) << 2;
}

constexpr Vec3d<uint32_t> deinterleave(uint64_t key)
{
    const auto gather = [](uint64_t v) {
        v &= 0x1249249249249249;
        v = (v | v >> 2) & 0x10C30C30C30C30C3;
        v = (v | v >> 4) & 0x100F00F00F00F00F;
        v = (v | v >> 8) & 0x001F0000FF0000FF;
        v = (v | v >> 16) & 0x001F00000000FFFF;
        return uint32_t((v | v >> 32) & 0x1FFFFF);
    };
    return {gather(key), gather(key >> 1), gather(key >> 2)};
}

/// The key bits that tell apart the unit cells within one cell of `level`.
constexpr uint64_t bitsBelow(unsigned level)
{
    return (uint64_t(1) << 3 * level) - 1;
}

/// The key of a child of the cell of `level` that has `key`.
constexpr uint64_t childKey(uint64_t key, unsigned level, unsigned octant)
{
    return key | uint64_t(octant) << 3 * (level - 1);
}

struct Child {
    unsigned octant;
    size_t index; ///< In the next finer node array.
};

inline auto childrenOf(const pc2_OctreeNode& node)
{
    return std::views::iota(0u, 8u) |
           std::views::filter([&](unsigned octant) { return node.childMask >> octant & 1; }) |
           std::views::transform([&](unsigned octant) {
               return Child{octant, node.firstChild + childRank(node.childMask, octant)};
           });
}

uint64_t checksumOf(std::span<const std::byte> bytes);
uint64_t checksumOf(const Header& header);

} // namespace Yx::OctreeFormat
