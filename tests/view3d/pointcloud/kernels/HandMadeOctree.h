/*
 * Builds a small octree in memory from a list of voxels and lets a test decide which levels of
 * each chunk count as loaded. The recursive build fills one node array per level, with 0 the
 * finest and `depth` the root; the constructor then points the base class's fields into these
 * arrays. Loading only sets or clears pointers, while the nodes themselves stay in place. As the
 * base holds raw pointers, no array may grow after construction.
 */
#pragma once

#include "points/Pc2Octree.h"

#include <array>
#include <span>
#include <vector>

namespace Yx {

struct Voxel {
    Vec3d<int> cell;
    Rgb8 color;

    // A cell is one unit wide, so cell (2, 0, 1) has its centre at (2.5, 0.5, 1.5).
    Vec3d<double> centre() const { return Vec3d<double>(cell) + Vec3d<double>(0.5, 0.5, 0.5); }
};

/// An octree in memory with a leaf for every voxel that stands alone, whatever its level. The test is its loader.
class HandMadeOctree : public pc2_Octree {
public:
    /// The voxels are distinct. A node takes the colour of its first one.
    HandMadeOctree(std::vector<Voxel> voxels, uint8_t treeDepth, uint8_t treeChunkLevel) : m_levels(treeDepth + 1u)
    {
        depth = treeDepth;
        chunkLevel = treeChunkLevel;
        m_levels[depth].resize(1);
        build(voxels, depth, 0);

        // Counted before the padding is added, which would otherwise pass for a chunk.
        const size_t chunkCount = m_levels[chunkLevel].size();
        for (std::vector<pc2_OctreeNode>& level : m_levels) {
            level.emplace_back(); // The padding.
            m_arrays.push_back(level.data());
        }
        // The entries hold atomics, which cannot be moved, so `resize` would not compile;
        // assigning a whole new vector only hands over its storage.
        chunks = std::vector<pc2_ChunkTableEntry>(chunkCount);
        m_chunkArrays = std::vector<std::atomic<const pc2_OctreeNode*>>(chunkCount * chunkLevel);
        for (uint32_t i = 0; i < chunkCount; ++i) {
            m_chunkIndices.push_back(i);
            chunks[i].levels = &m_chunkArrays[i * chunkLevel];
        }
        rootNode = m_arrays[depth];
        topLevels = &m_arrays[chunkLevel];
        chunkTable = chunks.data();
        chunkOfNode = m_chunkIndices.data();
        loadDownTo(0);
    }

    void loadDownTo(uint8_t level)
    {
        for (pc2_ChunkTableEntry& chunk : chunks)
            load(chunk, level);
    }

    // The exchange takes and clears a request in one step. A request coarser than what is loaded
    // drops the finer levels.
    void serveRequests()
    {
        for (pc2_ChunkTableEntry& chunk : chunks)
            if (const uint8_t level = chunk.requestedLevel.exchange(chunk.NoRequest); level != chunk.NoRequest)
                load(chunk, level);
    }

    /// The node of `level` that holds `cell`; it must exist.
    pc2_OctreeNode& nodeAt(Vec3d<int> cell, unsigned level)
    {
        // The descent must not pass a leaf, whose `firstChild` is no index of a node. A voxel that
        // stands alone high up has no nodes below that leaf.
        pc2_OctreeNode* node = m_levels[depth].data();
        for (unsigned l = depth; l > level; --l)
            node = &m_levels[l - 1][node->firstChild + childRank(node->childMask, octantOf(cell, l))];
        return *node;
    }

    pc2_ChunkTableEntry& chunkAt(Vec3d<int> cell) { return chunks[size_t(&nodeAt(cell, chunkLevel) - topLevels[0])]; }

    std::vector<pc2_ChunkTableEntry> chunks;

private:
    // Bit `level - 1` of x, y and z gives bits 0, 1 and 2 of the octant: cell (2, 0, 3) is in
    // octant 5 at level 2 and in 4 at level 1.
    static unsigned octantOf(Vec3d<int> cell, unsigned level)
    {
        const unsigned bit = level - 1;
        return (cell.x >> bit & 1) | (cell.y >> bit & 1) << 1 | (cell.z >> bit & 1) << 2;
    }

    void load(pc2_ChunkTableEntry& chunk, uint8_t finest)
    {
        for (unsigned level = 0; level < chunkLevel; ++level)
            chunk.levels[level] = level >= finest ? m_arrays[level] : nullptr;
        chunk.loadedLevel = finest;
    }

    void build(std::span<Voxel> voxels, unsigned level, size_t index)
    {
        pc2_OctreeNode& node = m_levels[level][index];
        node.color = voxels[0].color;
        // A leaf stores the remaining path, three bits a level with the finest lowest: cell (2, 0,
        // 3) left alone at level 2 gives 4 | 5 << 3 = 44. Equal voxels would never separate and
        // would recurse past level 0.
        if (voxels.size() == 1 && level <= node.MaxInlinePathLevel) {
            node.firstChild = offsetof(pc2_OctreeNode, payload);
            for (unsigned l = 1; l <= level; ++l)
                node.payload |= octantOf(voxels[0].cell, l) << 3 * (l - 1);
            return;
        }
        std::array<std::vector<Voxel>, 8> octants;
        for (const Voxel& voxel : voxels) {
            const unsigned octant = octantOf(voxel.cell, level);
            octants[octant].push_back(voxel);
            node.childMask |= 1 << octant;
        }
        // All children are added at once, so they stand side by side in octant order, as `nodeAt`
        // expects. Only finer levels grow from here on, which keeps the reference `node` valid.
        size_t child = node.firstChild = uint32_t(m_levels[level - 1].size());
        m_levels[level - 1].resize(child + std::popcount(node.childMask));
        for (std::vector<Voxel>& part : octants)
            if (!part.empty())
                build(part, level - 1, child++);
    }

    std::vector<std::vector<pc2_OctreeNode>> m_levels;
    std::vector<const pc2_OctreeNode*> m_arrays;
    std::vector<std::atomic<const pc2_OctreeNode*>> m_chunkArrays;
    std::vector<uint32_t> m_chunkIndices;
};

} // namespace Yx
