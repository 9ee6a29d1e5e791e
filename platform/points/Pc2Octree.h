#pragma once

#include "base/Vec.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The records of the chunked octree, as the visibility passes read them. They own nothing; ChunkedOctree does.
//
// A node of level l is a cube of edge 2^l octree units. Child c lies on the positive side of x, y, z where bit 0, 1, 2
// of c is set. The levels from the root down to the chunk level are always in memory; the rest comes and goes.

namespace Yx {

class ShownLevels;

/// The place of child `octant` among the children that `childMask` says exist.
constexpr unsigned childRank(uint8_t childMask, unsigned octant)
{
    return std::popcount(childMask & ((1u << octant) - 1));
}

/// One cell. The nodes of a level lie in one array, siblings side by side in the order of their octants.
/// Only the hidden bit and the colour change once an array is published.
struct pc2_OctreeNode {
    static constexpr uint8_t Hidden = 0x01;
    /// A path of up to this many steps fits into the leaf's own record.
    static constexpr unsigned MaxInlinePathLevel = 10;
    /// What a node array needs behind its last record, because paths are read four bytes at a time.
    static constexpr size_t ArrayPadding = 4;

    uint8_t leafPoints[3]{}; ///< Of a leaf: how many input points it stands for, little-endian, saturating.
    uint8_t childMask = 0;
    uint8_t flags = 0; ///< Read with isHidden() while passes may run.
    Rgb8 color;        ///< The mean of the points in the cell. Read with currentColor() while passes may run.
    /// Index of the first child in the next finer array; of a leaf, the bytes from this record to its octant path.
    uint32_t firstChild = 0;
    /// Of an inner node the number of points below it, saturating; the builder keeps a leaf's path here.
    uint32_t payload = 0;

    bool isLeaf() const { return childMask == 0; }
    bool isHidden() const
    {
        return std::atomic_ref(const_cast<uint8_t&>(flags)).load(std::memory_order_relaxed) & Hidden;
    }
    /// The colour gains rewrite the channels of published nodes; a pass may see the old and the new mixed.
    Rgb8 currentColor() const
    {
        const auto channel = [](const unsigned char& value) {
            return std::atomic_ref(const_cast<unsigned char&>(value)).load(std::memory_order_relaxed);
        };
        return {channel(color.r), channel(color.g), channel(color.b)};
    }
    uint32_t pointCount() const
    {
        return isLeaf() ? leafPoints[0] | leafPoints[1] << 8 | leafPoints[2] << 16 : payload;
    }

    /// Of a leaf: the octant that holds its point within the cell of `level`, which is at least 1.
    unsigned pathOctant(unsigned level) const
    {
        const unsigned bit = 3 * (level - 1);
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const std::byte*>(this) + firstChild + bit / 8, sizeof word);
        return word >> bit % 8 & 7;
    }
};

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(pc2_OctreeNode) == 16 && offsetof(pc2_OctreeNode, childMask) == 3 &&
              offsetof(pc2_OctreeNode, color) == 5 && offsetof(pc2_OctreeNode, firstChild) == 8);

/// The subtree below one node of the chunk level, and the meeting place of the passes and the loader. No locks:
///
/// - A pass calls enter() before it reads anything else here, and leave() after its last use of the chunk's nodes.
/// - The loader publishes an array in `levels` and then lowers `loadedLevel`.
/// - To evict, it raises `loadedLevel`, withdraws the array, and frees it only if `useCount` is 0 after that. A pass
///   that raced it may find a null array, and drops the node.
///
/// The last step needs sequential consistency on `useCount` and `levels`; such loads cost nothing extra.
struct alignas(64) pc2_ChunkTableEntry {
    static constexpr uint8_t NoRequest = 0xFF;

    std::atomic<uint32_t> useCount = 0;
    std::atomic<uint8_t> loadedLevel = 0; ///< The finest level in memory; 0 when there is nothing more to load.
    std::atomic<uint8_t> requestedLevel = NoRequest;
    /// The latest level that the loader had no room for. While it is the next to load, the node that asks for it is
    /// drawn all the same, or the view would settle with a hole there.
    std::atomic<uint8_t> refusedLevel = NoRequest;
    std::atomic<const pc2_OctreeNode*>* levels = nullptr; ///< One entry for each level below the chunk level.
    std::atomic<uint64_t> lastUseTick = 0;
    std::atomic<int32_t> requestedFootprint = 0; ///< In points of the pass; the loader serves the largest first.
    /// A tick above an inverted level, so that the latest pass and its finest level give the largest number.
    std::atomic<uint64_t> finestUse = 0;

    void enter(uint64_t tick)
    {
        useCount.fetch_add(1);
        lastUseTick.store(tick, std::memory_order_relaxed);
    }
    void leave() { useCount.fetch_sub(1); }

    void noteFinestUse(uint64_t tick, uint8_t level)
    {
        const uint64_t use = tick << 8 | uint8_t(~level);
        uint64_t noted = finestUse.load(std::memory_order_relaxed);
        while (noted < use && !finestUse.compare_exchange_weak(noted, use, std::memory_order_relaxed)) {
        }
    }
    struct FinestUse {
        uint64_t tick;
        uint8_t level;
    };
    /// Of the latest pass through the chunk: its tick, and the finest level that it has read.
    FinestUse latestFinestUse() const
    {
        const uint64_t use = finestUse.load(std::memory_order_relaxed);
        return {use >> 8, uint8_t(~use)};
    }
    uint8_t finestUsedLevel() const { return latestFinestUse().level; }

    /// Asks for the level below the finest loaded one, on behalf of a node that is `footprint` points wide.
    void requestFinerLevel(int32_t footprint)
    {
        const uint8_t loaded = loadedLevel.load();
        if (loaded == 0)
            return;
        int32_t largest = requestedFootprint.load();
        while (largest < footprint && !requestedFootprint.compare_exchange_weak(largest, footprint)) {
        }
        requestedLevel.store(loaded - 1);
    }
};

/// The octree of one point database. It spans [0, 2^depth] octree units on each axis.
/// Built trees have no leaf at or above the chunk level, and 1 <= chunkLevel < depth <= 21.
struct pc2_Octree {
    const pc2_OctreeNode* rootNode = nullptr;         ///< Hidden and childless in a cloud without points.
    const pc2_OctreeNode* const* topLevels = nullptr; ///< Entry i holds the nodes of level chunkLevel + i.
    uint8_t chunkLevel = 0;
    bool solidLeaves = false; ///< A leaf fills its cell, instead of being the one point at the end of its path.
    uint8_t depth = 0;
    Vec3d<double> origin; ///< Of octree coordinate 0, in the database's frame.
    double scale = 1;     ///< Metres per octree unit.
    pc2_ChunkTableEntry* chunkTable = nullptr;
    std::atomic<uint64_t> lastPassTick = 0; ///< Stored by the driver after each pass, and by `keepUses`.
    const uint32_t* chunkOfNode = nullptr;  ///< For each node of topLevels[0], its index in chunkTable.
    ShownLevels* shownLevels = nullptr;     ///< What the views show; none in a tree that no loader serves.
    std::atomic<uint64_t> keptSince = UINT64_MAX, keptAt = 0; ///< Of `keepUses`.

    /// For samples that a view shows again without a pass: the chunks last used at `since` or later count as used at
    /// `tick`, as though a pass had been through them then, until the next pass. Costs the same however large the tree.
    void keepUses(uint64_t since, uint64_t tick);
    /// The earliest use that counts as one at `lastPass`, as read before; none when no view has kept uses since.
    uint64_t keptUsesSince(uint64_t lastPass) const { return keptAt >= lastPass ? keptSince.load() : UINT64_MAX; }

    /// The clock of `lastPassTick` and `lastUseTick`: monotonic milliseconds, never the same value twice. It follows
    /// the steady clock, also while a test has stopped that.
    static uint64_t nextTick();
};

/// One cell of a selection, which mirrors the octree as far down as it has to. Immutable once passes can see it.
struct selection_tree_node {
    static constexpr uint8_t Unselected = 0x02;

    const selection_tree_node* children = nullptr; ///< By childRank. An absent child is unselected.
    uint8_t childMask = 0;                         ///< 0: `flags` holds for the whole subtree.
    uint8_t flags = Unselected; ///< With children: how the cell looks when it is drawn as one sample.
    /// With children: which octants of the cell hold points, so that a tree can tell when a cell is whole.
    uint8_t cellMask = 0;

    bool isSelected() const { return !(flags & Unselected); }
    const selection_tree_node* child(unsigned octant) const;
};

static_assert(sizeof(selection_tree_node) == 16);

inline constexpr selection_tree_node AbsentSelectionNode;

inline const selection_tree_node* selection_tree_node::child(unsigned octant) const
{
    if (childMask == 0)
        return this;
    return childMask >> octant & 1 ? children + childRank(childMask, octant) : &AbsentSelectionNode;
}

} // namespace Yx
