#include "points/ChunkedSelection.h"

#include "base/Parallel.h"

#include <deque>
#include <memory_resource>
#include <optional>

namespace Yx {

using namespace OctreeFormat;

namespace {

/// A finished subtree.
struct Branch {
    selection_tree_node node;
    uint64_t selectedPoints = 0;

    static Branch uniform(bool selected, const pc2_OctreeNode& cell)
    {
        return selected ? Branch{{.flags = 0}, cell.pointCount()} : Branch{};
    }
    bool isEmpty() const { return node.childMask == 0 && !node.isSelected(); }
    bool isFull() const { return node.childMask == 0 && node.isSelected(); }
};

using Arena = std::pmr::monotonic_buffer_resource;

/// The memory of one tree.
struct TreeStorage {
    std::mutex lock;
    std::deque<Arena> arenas;
    selection_tree_node root;

    /// For one thread's use.
    Arena& newArena()
    {
        std::scoped_lock guard(lock);
        return arenas.emplace_back();
    }
};

class Selector {
public:
    Selector(const ChunkedOctree& octree, const SelectionRegion& region, TreeStorage& storage)
        : m_octree(octree), m_records(octree.records()), m_region(region), m_storage(storage)
    {}

    Branch selectTop(unsigned level, size_t index, uint64_t key)
    {
        const pc2_OctreeNode& cell = m_records.topLevels[level - m_records.chunkLevel][index];
        if (const auto whole = decideWhole(cell, level, key))
            return *whole;
        if (level == m_records.chunkLevel)
            return selectInChunk(m_octree.readChunk(index), cell, level, key, m_storage.newArena());

        std::vector<Child> children;
        std::ranges::copy(childrenOf(cell), std::back_inserter(children));
        std::array<Branch, 8> branches;
        parallelFor(children.size(), [&](size_t i) {
            const Child child = children[i];
            branches[child.octant] = selectTop(level - 1, child.index, childKey(key, level, child.octant));
        });
        return join(cell, branches, m_storage.newArena());
    }

private:
    std::optional<Branch> decideWhole(const pc2_OctreeNode& cell, unsigned level, uint64_t key) const
    {
        using enum SelectionRegion::Overlap;
        const auto overlap = m_region.classify ? m_region.classify(m_octree.cellAt(key, level)) : Partly;
        return overlap == Partly ? std::nullopt : std::optional(Branch::uniform(overlap == Inside, cell));
    }

    Branch selectInChunk(const std::vector<ChunkedOctree::NodeArray>& levels, const pc2_OctreeNode& cell,
                         unsigned level, uint64_t key, Arena& arena)
    {
        if (cell.isLeaf())
            return Branch::uniform(m_region.contains(m_octree.positionOf(key | (cell.payload & bitsBelow(level)))),
                                   cell);
        std::array<Branch, 8> branches;
        for (auto [octant, index] : childrenOf(cell))
            branches[octant] =
                selectInChunk(levels, levels[level - 1][index], level - 1, childKey(key, level, octant), arena);
        return join(cell, branches, arena);
    }

    static Branch join(const pc2_OctreeNode& cell, const std::array<Branch, 8>& branches, Arena& arena)
    {
        Branch joined;
        uint8_t fullMask = 0;
        for (unsigned octant = 0; octant < 8; ++octant) {
            joined.node.childMask |= !branches[octant].isEmpty() << octant;
            fullMask |= branches[octant].isFull() << octant;
            joined.selectedPoints += branches[octant].selectedPoints;
        }
        if (joined.node.childMask == 0 || fullMask == cell.childMask)
            return Branch::uniform(fullMask != 0, cell);

        std::pmr::polymorphic_allocator<selection_tree_node> allocator(&arena);
        selection_tree_node* next = allocator.allocate(std::popcount(joined.node.childMask));
        joined.node.children = next;
        for (const Branch& branch : branches) {
            if (!branch.isEmpty())
                std::construct_at(next++, branch.node);
        }
        if (2 * joined.selectedPoints >= cell.pointCount())
            joined.node.flags = 0;
        return joined;
    }

    const ChunkedOctree& m_octree;
    const pc2_Octree& m_records;
    const SelectionRegion& m_region;
    TreeStorage& m_storage;
};

} // namespace

SelectionTree selectPoints(const ChunkedOctree& octree, const SelectionRegion& region)
{
    if (octree.pointCount() == 0)
        return nullptr;
    const auto storage = std::make_shared<TreeStorage>();
    const Branch root = Selector(octree, region, *storage).selectTop(octree.records().depth, 0, 0);
    storage->root = root.node;
    return root.isEmpty() ? nullptr : SelectionTree(storage, &storage->root);
}

} // namespace Yx
