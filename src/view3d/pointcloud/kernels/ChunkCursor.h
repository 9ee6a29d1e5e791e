#pragma once

#include "view3d/pointcloud/kernels/PassState.h"

namespace Yx3d {

/// What a node is split into.
struct Children {
    const Yx::pc2_OctreeNode* first = nullptr;
    unsigned mask = 0;
    bool areCopies = false; ///< The data ends here, and they are parts of the node itself.

    const Yx::pc2_OctreeNode* at(unsigned rank) const { return first + (areCopies ? 0 : rank); }
};

/// One task's access to the nodes of an octree: it holds the chunk that the task is in, knows how much of it is
/// loaded, and asks the loader for more.
class ChunkCursor {
public:
    ChunkCursor(PassState& pass, double lodLimit)
        : m_pass(pass), m_octree(pass.octree), m_chunkLevel(m_octree.chunkLevel),
          m_lodFloor(std::min(lodLimit, edgeOf(m_chunkLevel))), m_minEdge(edgeOf(m_chunkLevel))
    {}
    ChunkCursor(const ChunkCursor&) = delete;
    ~ChunkCursor() { leave(); }

    /// Null stands for a leaf from above the chunk level, which belongs to no chunk and lacks nothing. The loaded level
    /// is read once here: were it to drop meanwhile, the parts of a coarse node would pass for its children.
    void enter(const Yx::pc2_OctreeNode* chunkRoot)
    {
        leave();
        if (chunkRoot) {
            m_chunk = &m_octree.chunkTable[m_octree.chunkOfNode[chunkRoot - m_octree.topLevels[0]]];
            m_chunk->enter(m_pass.tick);
        }
        m_loadedLevel = m_chunk ? std::min<int>(m_chunk->loadedLevel, m_chunkLevel) : 0;
        m_requestEdge = m_loadedLevel != 0 ? edgeOf(m_loadedLevel) : 0;
        m_refused = m_loadedLevel != 0 && m_chunk->refusedLevel == m_loadedLevel - 1;
        m_minEdge = std::max(edgeOf(m_loadedLevel), m_lodFloor);
    }

    bool isComplete() const { return m_loadedLevel == 0; }
    /// Nodes up to this edge have no children to offer.
    double minEdge() const { return m_minEdge; }

    bool wouldAskForDetail(double edge) const { return edge <= m_requestEdge && edge > 1; }

    /// Of each chunk, the first node that shows at the finest loaded level asks for more. It is not drawn, unless the
    /// loader has had no room for that level.
    bool asksForDetail(double edge, int footprint)
    {
        if (!wouldAskForDetail(edge)) [[likely]]
            return false;
        requestDetail(footprint);
        return !m_refused;
    }

    /// `footprint` is in pixels; the loader is told how many points wide the node is.
    void requestDetail(int footprint)
    {
        m_chunk->requestFinerLevel(footprint / std::max(m_pass.context.pointSize, 1));
        m_requestEdge = 0;
        m_pass.refinementRequested.store(true, std::memory_order_relaxed);
    }

    /// None for a hidden node, and when they are not in memory.
    template <KernelSwitches Switches>
    Children childrenOf(const Yx::pc2_OctreeNode& node, int level, double edge)
    {
        constexpr unsigned AllOctants = 0xFF;
        if (node.isHidden())
            return {};
        if (edge <= m_minEdge)
            return {&node, AllOctants, true};
        if (node.isLeaf())
            return {&node, Switches.solidLeaves ? AllOctants : 1u << node.pathOctant(unsigned(level)), true};

        const Yx::pc2_OctreeNode* nodes = childArray(level);
        if (!nodes)
            return {};
        prefetchAround(nodes + node.firstChild);
        return {nodes + node.firstChild, node.childMask, false};
    }

private:
    /// The children of a node's siblings lie next to its own, and are wanted next. Unless it is inlined early,
    /// the compiler drops this function for having no effect.
    [[gnu::always_inline]] static void prefetchAround(const Yx::pc2_OctreeNode* children)
    {
        constexpr intptr_t CacheLine = 64;
#pragma GCC unroll 8
        for (intptr_t line : {0, 1, -1, 2, -2, 3, -3, 4})
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<intptr_t>(children) + line * CacheLine));
    }

    void leave()
    {
        if (m_chunk) {
            m_chunk->noteFinestUse(m_pass.tick, uint8_t(m_finestUse));
            m_chunk->leave();
        }
        m_chunk = nullptr;
        m_finestUse = m_chunkLevel;
    }

    const Yx::pc2_OctreeNode* childArray(int level)
    {
        if (level > m_chunkLevel)
            return m_octree.topLevels[level - m_chunkLevel - 1];
        m_finestUse = std::min(m_finestUse, level - 1);
        const Yx::pc2_OctreeNode* nodes = m_chunk->levels[level - 1];
        // Evicted since the chunk was entered: without a request the hole would stay on the screen.
        if (!nodes && m_chunk->loadedLevel > m_loadedLevel)
            requestDetail(1);
        return nodes;
    }

    PassState& m_pass;
    const Yx::pc2_Octree& m_octree;
    const int m_chunkLevel;
    const double m_lodFloor;

    Yx::pc2_ChunkTableEntry* m_chunk = nullptr;
    int m_loadedLevel = 0;
    bool m_refused = false;
    int m_finestUse = 0;
    double m_minEdge;
    double m_requestEdge = 0; ///< Nodes up to this edge ask for finer data; 0 once the chunk has asked.
};

} // namespace Yx3d
