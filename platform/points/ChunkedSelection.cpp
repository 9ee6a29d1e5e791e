/*
 * Builds selections as sparse trees over the cells of a ChunkedOctree, and combines two such trees
 * into a third. Selector goes down from the root, lets the region settle whole cells where it can,
 * and reads only the chunks that stay undecided; on the way back, join collapses uniform cells.
 * Combiner walks two finished trees in step and reuses subtrees that one side settles. The nodes
 * lie in the arenas of a TreeStorage, which the returned pointer owns as a whole.
 */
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
    // Without children, the flag decides for the whole cell. With children, they decide, and the
    // flag only tells how the cell looks when taken as one.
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

/// The memory of one tree, and the trees whose branches it shares.
struct TreeStorage {
    std::mutex lock;
    // A deque does not move its elements when it grows at the end, so the references from newArena
    // stay valid while other threads add arenas. The lock covers only the adding, not the
    // allocations.
    std::deque<Arena> arenas;
    selection_tree_node root;
    std::vector<SelectionTree> shared;

    /// For one thread's use.
    Arena& newArena()
    {
        std::scoped_lock guard(lock);
        return arenas.emplace_back();
    }
};

class Selector {
public:
    Selector(const ChunkedOctree& octree, const SelectionRegion& region, TreeStorage& storage, bool exact)
        : m_octree(octree), m_records(octree.records()), m_region(region), m_storage(storage),
          m_exact(exact && octree.records().solidLeaves)
    {}

    Branch selectTop(unsigned level, size_t index, uint64_t key)
    {
        const pc2_OctreeNode& cell = m_records.topLevels[level - m_records.chunkLevel][index];
        // Asked before anything is read, so a chunk wholly inside or outside the region costs no
        // file access.
        if (const auto whole = decideWhole(cell, level, key))
            return *whole;
        if (level == m_records.chunkLevel) {
            // Works on a private copy from the file, so the result does not depend on which levels
            // are loaded, and eviction cannot disturb it.
            ChunkPoints chunk{m_octree.readChunk(index)};
            if (m_exact)
                chunk.points = m_octree.readKeyedPoints(index);
            return selectInChunk(chunk, cell, level, key, m_storage.newArena());
        }

        std::vector<Child> children;
        std::ranges::copy(childrenOf(cell), std::back_inserter(children));
        std::array<Branch, 8> branches;
        // Each task writes only the slot of its own octant, so the array needs no lock. The join
        // waits until all of them are done.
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
        // A region without `classify` leaves every cell undecided, and the descent then reaches
        // all leaves.
        const auto overlap = m_region.classify ? m_region.classify(m_octree.cellAt(key, level)) : Partly;
        return overlap == Partly ? std::nullopt : std::optional(Branch::uniform(overlap == Inside, cell));
    }

    struct ChunkPoints {
        std::vector<ChunkedOctree::NodeArray> levels;
        std::vector<KeyedPoint> points; ///< Only where a solid leaf may be selected in part.
    };

    Branch selectInChunk(const ChunkPoints& chunk, const pc2_OctreeNode& cell, unsigned level, uint64_t key,
                         Arena& arena)
    {
        if (cell.isLeaf() && m_exact)
            return selectInSolidLeaf(leafPoints(chunk.points, key, level), level, key, arena);
        // One position decides for all points of the leaf.
        if (cell.isLeaf())
            return Branch::uniform(m_region.contains(m_octree.positionOf(key | (cell.payload & bitsBelow(level)))),
                                   cell);
        std::array<Branch, 8> branches;
        for (auto [octant, index] : childrenOf(cell))
            branches[octant] =
                selectInChunk(chunk, chunk.levels[level - 1][index], level - 1, childKey(key, level, octant), arena);
        return join(cell.childMask, cell.pointCount(), branches, arena);
    }

    // Needs points sorted by key. A cell's keys form one closed range: at level 1, key 40 covers
    // 40 to 47.
    static std::span<const KeyedPoint> leafPoints(std::span<const KeyedPoint> points, uint64_t key, unsigned level)
    {
        // The keys are packed, so they are compared as copies.
        const auto first = std::lower_bound(points.begin(), points.end(), key, [](const KeyedPoint& point, uint64_t k) {
            return uint64_t(point.key) < k;
        });
        const auto last = std::upper_bound(first, points.end(), key | bitsBelow(level),
                                           [](uint64_t k, const KeyedPoint& point) { return k < uint64_t(point.key); });
        return {first, last};
    }

    /// A solid leaf stands for several points. The tree follows their unit cells as far as it must.
    Branch selectInSolidLeaf(std::span<const KeyedPoint> points, unsigned level, uint64_t key, Arena& arena)
    {
        if (points.empty())
            return {};
        const auto isInside = [&](const KeyedPoint& point) {
            return m_region.contains(m_octree.positionOf(point.key));
        };
        // As the points are sorted, equal first and last keys mean that all share one unit cell.
        // One test then settles them, and the tree can end above level 0.
        if (level == 0 || points.front().key == points.back().key) {
            const bool inside = isInside(points.front());
            return inside ? Branch{{.flags = 0}, points.size()} : Branch{};
        }
        std::array<Branch, 8> branches;
        uint8_t occupied = 0;
        for (auto begin = points.begin(); begin != points.end();) {
            // Each level takes three bits of the key. At level 2, key 46 (binary 101110) gives
            // octant 5, and at level 1 octant 6. Sorting puts the points of an octant side by
            // side, so each octant is met in a single run.
            const unsigned octant = begin->key >> 3 * (level - 1) & 7;
            const auto end = std::find_if(begin, points.end(), [&](const KeyedPoint& point) {
                return (point.key >> 3 * (level - 1) & 7) != octant;
            });
            occupied |= 1 << octant;
            branches[octant] = selectInSolidLeaf({begin, end}, level - 1, childKey(key, level, octant), arena);
            begin = end;
        }
        return join(occupied, points.size(), branches, arena);
    }

    static Branch join(const pc2_OctreeNode& cell, const std::array<Branch, 8>& branches, Arena& arena)
    {
        return join(cell.childMask, cell.pointCount(), branches, arena);
    }

    // Builds the node of a cell from its octants. If cellMask is 1011 in binary, with octant 0
    // full, octant 1 partial and octant 3 empty, then childMask becomes 0011 and fullMask 0001,
    // and two children are stored side by side in octant order.
    static Branch join(uint8_t cellMask, uint64_t cellPoints, const std::array<Branch, 8>& branches, Arena& arena)
    {
        Branch joined;
        uint8_t fullMask = 0;
        for (unsigned octant = 0; octant < 8; ++octant) {
            joined.node.childMask |= !branches[octant].isEmpty() << octant;
            fullMask |= branches[octant].isFull() << octant;
            joined.selectedPoints += branches[octant].selectedPoints;
        }
        if (joined.node.childMask == 0)
            return {};
        // Compared with the occupied octants, not with all eight, since an octant without points
        // can never become full.
        if (fullMask == cellMask)
            return Branch{{.flags = 0}, cellPoints};
        joined.node.cellMask = cellMask;

        std::pmr::polymorphic_allocator<selection_tree_node> allocator(&arena);
        selection_tree_node* next = allocator.allocate(std::popcount(joined.node.childMask));
        joined.node.children = next;
        for (const Branch& branch : branches) {
            if (!branch.isEmpty())
                std::construct_at(next++, branch.node);
        }
        // Half is enough: 5 selected points of 10 make the cell look selected, 4 do not.
        if (2 * joined.selectedPoints >= cellPoints)
            joined.node.flags = 0;
        return joined;
    }

    const ChunkedOctree& m_octree;
    const pc2_Octree& m_records;
    const SelectionRegion& m_region;
    TreeStorage& m_storage;
    const bool m_exact;
};

bool isFull(const selection_tree_node& node)
{
    return node.childMask == 0 && node.isSelected();
}

bool isEmpty(const selection_tree_node& node)
{
    return node.childMask == 0 && !node.isSelected();
}

constexpr selection_tree_node FullSelectionNode{.flags = 0};

/// Shares the branches that one side decides alone, and allocates the rest.
class Combiner {
public:
    Combiner(SelectionOperation operation, Arena& arena) : m_operation(operation), m_arena(arena) {}

    // A node returned here is a copy, but its children still lie in the operand's arena. That is
    // why combineSelections must keep both operands alive.
    selection_tree_node combine(const selection_tree_node& a, const selection_tree_node& b)
    {
        using enum SelectionOperation;
        switch (m_operation) {
        case Unite:
            if (isFull(a) || isEmpty(b))
                return a;
            if (isFull(b) || isEmpty(a))
                return b;
            break;
        case Intersect:
            if (isEmpty(a) || isFull(b))
                return a;
            if (isEmpty(b) || isFull(a))
                return b;
            break;
        case Subtract:
            if (isEmpty(a) || isEmpty(b))
                return a;
            if (isFull(b))
                return AbsentSelectionNode;
            break;
        }
        // For Unite and Intersect both sides have children here. For Subtract `b` has them, while
        // `a` may also be full.
        return combineChildren(a, b);
    }

private:
    selection_tree_node combineChildren(const selection_tree_node& a, const selection_tree_node& b)
    {
        // An inner node knows the octants of its cell; a uniform one does not need to.
        const uint8_t known = a.childMask ? a.cellMask : b.cellMask;
        const uint8_t cellMask = known ? known : 0xFF;
        std::array<selection_tree_node, 8> children;
        uint8_t childMask = 0, fullMask = 0;
        for (unsigned octant = 0; octant < 8; ++octant) {
            // Octants without points are left out, or fullMask could take them in and fail to
            // match cellMask.
            if (!(cellMask >> octant & 1))
                continue;
            children[octant] = combine(*a.child(octant), *b.child(octant));
            childMask |= !isEmpty(children[octant]) << octant;
            fullMask |= isFull(children[octant]) << octant;
        }
        if (childMask == 0)
            return AbsentSelectionNode;
        // Keeps the tree minimal. With cellMask 0011, uniting a full octant 0 with a full octant 1
        // gives fullMask 0011, and the two children vanish into one full node.
        if (fullMask == cellMask)
            return FullSelectionNode;

        std::pmr::polymorphic_allocator<selection_tree_node> allocator(&m_arena);
        selection_tree_node* next = allocator.allocate(std::popcount(childMask));
        selection_tree_node node{.children = next, .childMask = childMask, .cellMask = cellMask};
        for (unsigned octant = 0; octant < 8; ++octant) {
            if (childMask >> octant & 1)
                std::construct_at(next++, children[octant]);
        }
        node.flags = looksSelected(a, b) ? 0 : selection_tree_node::Unselected;
        return node;
    }

    // Finished nodes carry no point counts, so the flag of a mixed node is derived from the two
    // flags alone. The exact selection lies in the children.
    bool looksSelected(const selection_tree_node& a, const selection_tree_node& b) const
    {
        switch (m_operation) {
        case SelectionOperation::Unite: return a.isSelected() || b.isSelected();
        case SelectionOperation::Intersect: return a.isSelected() && b.isSelected();
        case SelectionOperation::Subtract: break;
        }
        return a.isSelected() && !b.isSelected();
    }

    const SelectionOperation m_operation;
    Arena& m_arena;
};

} // namespace

SelectionTree selectPoints(const ChunkedOctree& octree, const SelectionRegion& region, bool exact)
{
    if (octree.pointCount() == 0)
        return nullptr;
    const auto storage = std::make_shared<TreeStorage>();
    const Branch root = Selector(octree, region, *storage, exact).selectTop(octree.records().depth, 0, 0);
    storage->root = root.node;
    // The pointer aims at the root but shares ownership of the storage, so the arenas live as long
    // as any copy of it.
    return root.isEmpty() ? nullptr : SelectionTree(storage, &storage->root);
}

SelectionTree combineSelections(const SelectionTree& a, const SelectionTree& b, SelectionOperation operation)
{
    const auto storage = std::make_shared<TreeStorage>();
    storage->root = Combiner(operation, storage->newArena()).combine(rootOf(a), rootOf(b));
    if (isEmpty(storage->root))
        return nullptr;
    if (storage->root.childMask == 0)
        return allSelected();
    // Holds the operands because branches of the new tree may lie in their arenas. The uniform
    // results above have no children and need neither.
    storage->shared = {a, b};
    return SelectionTree(storage, &storage->root);
}

SelectionTree allSelected()
{
    static const auto all = std::make_shared<const selection_tree_node>(FullSelectionNode);
    return all;
}

} // namespace Yx
