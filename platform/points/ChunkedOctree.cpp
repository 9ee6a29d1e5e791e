#include "points/ChunkedOctree.h"

#include "points/ChunkedSelection.h"

#include <optional>
#include <utility>

namespace Yx {

using namespace OctreeFormat;

namespace {

struct OpenOctrees {
    std::mutex lock;
    std::vector<std::weak_ptr<ChunkedOctree>> list;

    /// Never destroyed: a loader's thread may still ask while the process exits.
    static OpenOctrees& the()
    {
        static auto* const instance = new OpenOctrees;
        return *instance;
    }
};

bool isWhollySelected(const selection_tree_node& node)
{
    return node.childMask == 0 && node.isSelected();
}

/// Only the topmost node of a hidden subtree carries the bit. So nothing changes below a cell that is uniform in both.
bool mayDifferBelow(const selection_tree_node& before, const selection_tree_node& now)
{
    return &before != &now && (before.childMask || now.childMask);
}

const selection_tree_node& markOfChild(const selection_tree_node& mark, unsigned octant)
{
    return mark.childMask ? *mark.child(octant) : AbsentSelectionNode;
}

/// Moves the hidden bits in the loaded part of a subtree from the state `before` to the state `now`.
void applyHidden(std::span<ChunkedOctree::NodeArray> levelsBelow, pc2_OctreeNode& node,
                 const selection_tree_node& before, const selection_tree_node& now)
{
    std::atomic_ref(node.flags).store(isWhollySelected(now) ? pc2_OctreeNode::Hidden : 0, std::memory_order_relaxed);
    if (!mayDifferBelow(before, now) || levelsBelow.empty() || levelsBelow.back().empty())
        return;
    for (auto [octant, index] : childrenOf(node)) {
        applyHidden(levelsBelow.first(levelsBelow.size() - 1), levelsBelow.back()[index], markOfChild(before, octant),
                    markOfChild(now, octant));
    }
}

/// Gives the nodes the colours of `asRead`, the same nodes as in the file, with the gains. The passes may read a colour
/// meanwhile, which then comes out as one or the other, channel by channel.
void applyColorGains(ChunkedOctree::NodeArray& nodes, const ChunkedOctree::NodeArray& asRead, const Vec3f& gains)
{
    const auto gained = [](uint8_t value, float gain) { return uint8_t(std::min(value * gain + 0.5f, 255.0f)); };
    for (size_t i = 0; i < std::min(nodes.size(), asRead.size()); ++i) {
        const Rgb8 color = asRead[i].color;
        std::atomic_ref(nodes[i].color.r).store(gained(color.r, gains.x), std::memory_order_relaxed);
        std::atomic_ref(nodes[i].color.g).store(gained(color.g, gains.y), std::memory_order_relaxed);
        std::atomic_ref(nodes[i].color.b).store(gained(color.b, gains.z), std::memory_order_relaxed);
    }
}

} // namespace

std::shared_ptr<ChunkedOctree> ChunkedOctree::open(const std::filesystem::path& path)
{
    std::shared_ptr<ChunkedOctree> octree(new ChunkedOctree(BinaryFile::openForReading(path)));
    OpenOctrees& open = OpenOctrees::the();
    std::scoped_lock lock(open.lock);
    std::erase_if(open.list, [](const auto& entry) { return entry.expired(); });
    open.list.push_back(octree);
    return octree;
}

std::vector<std::shared_ptr<ChunkedOctree>> ChunkedOctree::allOpen()
{
    std::vector<std::shared_ptr<ChunkedOctree>> octrees;
    OpenOctrees& open = OpenOctrees::the();
    std::scoped_lock lock(open.lock);
    for (const auto& entry : open.list) {
        if (auto octree = entry.lock())
            octrees.push_back(std::move(octree));
    }
    return octrees;
}

Vec3d<double> ChunkedOctree::positionOf(uint64_t key) const
{
    return m_header.origin + (Vec3d<double>(deinterleave(key)) + Vec3d(0.5, 0.5, 0.5)) * m_header.scale;
}

BoundingBoxTemplate<double> ChunkedOctree::cellAt(uint64_t key, unsigned level) const
{
    const Vec3d<double> half = Vec3d(0.5, 0.5, 0.5) * m_header.scale;
    return {componentMax(positionOf(key) - half, m_header.bounds.min),
            componentMin(positionOf(key | bitsBelow(level)) + half, m_header.bounds.max)};
}

std::vector<OctreeCell> ChunkedOctree::cells(size_t limit) const
{
    unsigned top = 0;
    while (top + 1 < m_topLevels.size() && m_topLevels[top].size() - 1 > limit)
        ++top;
    const unsigned level = m_header.chunkLevel + top;

    std::vector<OctreeCell> cells;
    std::optional<uint64_t> cellKey;
    for (size_t chunk = 0; chunk < chunkCount(); ++chunk) {
        if (const uint64_t key = m_chunks[chunk].key & ~bitsBelow(level); std::exchange(cellKey, key) != key)
            cells.push_back({cellAt(key, level)});
        cells.back().pointCount += m_topLevels.front()[chunk].pointCount();
    }
    return cells;
}

SelectionTree ChunkedOctree::hidden() const
{
    std::scoped_lock lock(m_residencyLock);
    return m_hidden;
}

void ChunkedOctree::setHidden(SelectionTree hidden)
{
    std::scoped_lock lock(m_residencyLock);
    if (pointCount() > 0)
        applyHiddenToTop(m_header.depth, 0, rootOf(m_hidden), rootOf(hidden));
    m_hidden = std::move(hidden);
    ++m_hiddenRevision;
}

Vec3f ChunkedOctree::colorGains() const
{
    std::scoped_lock lock(m_residencyLock);
    return m_colorGains;
}

void ChunkedOctree::setColorGains(const Vec3f& gains)
{
    // Which levels are in memory now. Whatever is loaded from here on takes the new gains by itself.
    std::vector<std::pair<size_t, unsigned>> resident;
    {
        std::scoped_lock lock(m_residencyLock);
        if (std::exchange(m_colorGains, gains) == gains)
            return;
        for (size_t index = 0; index < m_chunks.size(); ++index) {
            const Chunk& chunk = m_chunks[index];
            for (unsigned level = chunk.finestLevel; level < chunk.levels.size(); ++level) {
                if (!chunk.levels[level].empty())
                    resident.emplace_back(index, level);
            }
        }
    }

    // Reading takes the time, and the loader and the hiding must not wait for it.
    const BinaryFile file = m_file.open();
    std::vector<NodeArray> topAsRead;
    for (unsigned i = 0; i < m_topLevels.size(); ++i) {
        topAsRead.push_back(
            readLevel(file, m_header.topLevels[i], m_header.chunkLevel + i, i ? m_header.topLevels[i - 1].bytes : 0));
    }
    std::vector<NodeArray> chunksAsRead;
    for (auto [index, level] : resident)
        chunksAsRead.push_back(readChunkLevel(file, index, level));

    // The gains of now, which a later call may have changed meanwhile; a level that was evicted meanwhile is skipped,
    // one that was loaded again has the same nodes as in the file.
    std::scoped_lock lock(m_residencyLock);
    for (unsigned i = 0; i < m_topLevels.size(); ++i)
        applyColorGains(m_topLevels[i], topAsRead[i], m_colorGains);
    for (size_t i = 0; i < resident.size(); ++i) {
        auto [index, level] = resident[i];
        NodeArray& nodes = m_chunks[index].levels[level];
        if (nodes.size() == chunksAsRead[i].size())
            applyColorGains(nodes, chunksAsRead[i], m_colorGains);
    }
    ++m_hiddenRevision;
}

void ChunkedOctree::applyHiddenToTop(unsigned level, size_t index, const selection_tree_node& before,
                                     const selection_tree_node& now)
{
    pc2_OctreeNode& node = m_topLevels[level - m_header.chunkLevel][index];
    if (level == m_header.chunkLevel)
        return applyHidden(m_chunks[index].levels, node, before, now);
    applyHidden({}, node, before, now);
    if (!mayDifferBelow(before, now))
        return;
    for (auto [octant, child] : childrenOf(node))
        applyHiddenToTop(level - 1, child, markOfChild(before, octant), markOfChild(now, octant));
}

size_t ChunkedOctree::nextLevelBytes(size_t chunk) const
{
    std::scoped_lock lock(m_residencyLock);
    return bytesBelow(chunk, m_chunks[chunk].finestLevel);
}

uint64_t ChunkedOctree::loadTick(size_t chunk) const
{
    std::scoped_lock lock(m_residencyLock);
    return m_chunks[chunk].finestLevel < previewLevel(m_header.chunkLevel) ? m_chunks[chunk].loadTick : 0;
}

bool ChunkedOctree::usesFinestLevel(size_t chunk) const
{
    return readsFinestLevel(chunk, m_chunkTable[chunk].finestUsedLevel());
}

bool ChunkedOctree::readsFinestLevel(size_t chunk, unsigned level) const
{
    std::scoped_lock lock(m_residencyLock);
    return level <= m_chunks[chunk].finestLevel;
}

void ChunkedOctree::publishLoadedLevel(size_t chunk)
{
    // Once only leaves are left, the passes must be free to follow them down to single units.
    const unsigned finest = m_chunks[chunk].finestLevel;
    m_chunkTable[chunk].loadedLevel = bytesBelow(chunk, finest) ? finest : 0;
}

void ChunkedOctree::loadNextLevel(size_t index)
{
    loadNextLevel(m_file.open(), index);
}

void ChunkedOctree::loadNextLevel(const BinaryFile& file, size_t index)
{
    unsigned level = 0;
    {
        std::scoped_lock lock(m_residencyLock);
        const Chunk& chunk = m_chunks[index];
        if (bytesBelow(index, chunk.finestLevel) == 0)
            return;
        level = chunk.finestLevel - 1;
    }
    // Reading takes the time, and other chunks may load or be evicted meanwhile.
    NodeArray nodes = readChunkLevel(file, index, level);

    std::scoped_lock lock(m_residencyLock);
    Chunk& chunk = m_chunks[index];
    if (chunk.finestLevel != level + 1)
        return;
    const uint64_t bytes = bytesBelow(index, chunk.finestLevel);
    chunk.levels[level] = std::move(nodes);
    // The gains may have changed while the level was read: those of now, applied to the colours as read.
    if (m_colorGains != Vec3f(1, 1, 1))
        applyColorGains(chunk.levels[level], chunk.levels[level], m_colorGains);
    const selection_tree_node& mark = selectionAt(m_hidden, chunk.key, m_header.depth, m_header.chunkLevel);
    if (mark.childMask)
        applyHidden(chunk.levels, m_topLevels.front()[index], AbsentSelectionNode, mark);

    chunk.finestLevel = level;
    m_chunkTable[index].levels[level] = chunk.levels[level].data();
    publishLoadedLevel(index);
    if (level < previewLevel(m_header.chunkLevel)) {
        chunk.loadTick = std::max<uint64_t>(1, m_chunkTable[index].lastUseTick);
        m_loadedBytes += bytes;
    }
}

size_t ChunkedOctree::evictFinestLevel(size_t index)
{
    std::scoped_lock lock(m_residencyLock);
    Chunk& chunk = m_chunks[index];
    pc2_ChunkTableEntry& entry = m_chunkTable[index];
    const unsigned level = chunk.finestLevel;
    if (level >= previewLevel(m_header.chunkLevel) || entry.useCount > 0)
        return 0;

    entry.loadedLevel = level + 1;
    entry.levels[level] = nullptr;
    if (entry.useCount > 0) {
        // A pass came in meanwhile and may hold the array.
        entry.levels[level] = chunk.levels[level].data();
        publishLoadedLevel(index);
        return 0;
    }

    chunk.levels[level] = NodeArray();
    chunk.finestLevel = level + 1;
    const uint64_t bytes = extentOf(index, level).bytes;
    m_loadedBytes -= bytes;
    return bytes;
}

} // namespace Yx
