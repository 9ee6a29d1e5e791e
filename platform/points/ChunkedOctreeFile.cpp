// Opening and reading the cache file. Nothing in it is believed before it has been checked: the passes follow child
// indices blindly.

#include "points/ChunkedOctree.h"
#include "points/ChunkedSelection.h"

#include <numeric>

namespace Yx {

using namespace OctreeFormat;

namespace {

// Walks down from a node of `level`, whose children lie in `levels[level - 1]`, and adds one entry
// per point. `key` holds the path so far and the leaf's payload supplies the rest: at level 2, the
// two lowest octants. A leaf of 5 points gives 5 equal entries.
void collectLeaves(const std::vector<ChunkedOctree::NodeArray>& levels, const pc2_OctreeNode& node, unsigned level,
                   uint64_t key, std::vector<KeyedPoint>& points)
{
    if (node.isLeaf()) {
        const KeyedPoint point{key | (node.payload & bitsBelow(level)), node.color.r, node.color.g, node.color.b, 0};
        points.insert(points.end(), node.pointCount(), point);
    }
    for (auto [octant, index] : childrenOf(node))
        collectLeaves(levels, levels[level - 1][index], level - 1, childKey(key, level, octant), points);
}

/// Opening does not look this deep, so without this the damage would stay for ever.
auto removingIfDamaged(const ReopenedFile& file, const auto& read)
{
    try {
        return read();
    } catch (const PointDataError& error) {
        // Only a PointDataError condemns the file; another exception passes through and leaves it
        // in place. The error is thrown on, so the caller still learns of it.
        file.removeAsDamaged(error.what());
        throw;
    }
}

} // namespace

// The order matters: the header gives the size that limits each later read and the number of top
// levels, and the finest top level gives the number of chunks.
ChunkedOctree::ChunkedOctree(const BinaryFile& file) : m_file(file)
{
    readHeader(file);
    readTopLevels(file);
    prepareChunks(file);
}

void ChunkedOctree::failDamaged(uint64_t offset) const
{
    throw PointDataError("The octree cache \"" + m_file.path().string() + "\" is damaged at byte " +
                         std::to_string(offset) + ".");
}

template <class T>
std::vector<T> ChunkedOctree::readBlock(const BinaryFile& file, const Extent& extent) const
{
    // The offset is compared first so that the subtraction cannot wrap around, as a sum of two
    // damaged values could. In a file of 100 bytes, offset 90 with 20 bytes fails, since 20 > 10.
    if (extent.offset > m_header.fileSize || extent.bytes > m_header.fileSize - extent.offset ||
        extent.bytes % sizeof(T))
        failDamaged(extent.offset);
    std::vector<T> block;
    block.reserve(extent.bytes / sizeof(T) + 1); // Node arrays get a record of padding.
    block.resize(extent.bytes / sizeof(T));
    const auto bytes = std::as_writable_bytes(std::span(block));
    file.read(extent.offset, bytes);
    if (checksumOf(bytes) != extent.checksum)
        failDamaged(extent.offset);
    return block;
}

void ChunkedOctree::readHeader(const BinaryFile& file)
{
    file.read(0, std::as_writable_bytes(std::span(&m_header, 1)));
    const Header& header = m_header;
    // readBlock takes `fileSize` as its limit, so it must match the real size. The negated
    // comparison also turns down a scale that is NaN. With chunkLevel below depth there is at
    // least one level above the chunks, which findChunkKeys relies on.
    if (header.magic != Header::Magic || header.checksum != checksumOf(header) || header.fileSize != file.size() ||
        header.chunkLevel < 1 || header.chunkLevel >= header.depth || header.depth > MaxDepth || !(header.scale > 0) ||
        !header.origin.isFinite())
        failDamaged(0);

    const auto identity = readBlock<char>(file, header.identity);
    m_identity.assign(identity.begin(), identity.end());
    m_records.chunkLevel = header.chunkLevel;
    m_records.solidLeaves = header.solidLeaves;
    m_records.depth = header.depth;
    m_records.origin = header.origin;
    m_records.scale = header.scale;
}

// Children are stored in the order of their parents, so firstChild must equal the running sum of
// children. Two nodes with 3 and 2 children must start at 0 and 3, and the finer level must hold
// exactly 5 records. Chunk roots start at 0 instead, since each chunk has arrays of its own;
// prepareChunks checks their counts.
ChunkedOctree::NodeArray ChunkedOctree::readLevel(const BinaryFile& file, const Extent& extent, unsigned level,
                                                  uint64_t finerBytes) const
{
    NodeArray nodes = readBlock<pc2_OctreeNode>(file, extent);
    const bool mayHaveLeaves = level < m_header.chunkLevel && level <= pc2_OctreeNode::MaxInlinePathLevel;
    const bool isChunkRoot = level == m_header.chunkLevel;
    uint64_t children = 0;
    for (const pc2_OctreeNode& node : nodes) {
        if (node.isLeaf() ? !mayHaveLeaves || node.firstChild != InlinePathOffset
                          : node.firstChild != (isChunkRoot ? 0 : children))
            failDamaged(extent.offset);
        children += std::popcount(node.childMask);
    }
    if (!isChunkRoot && children * sizeof(pc2_OctreeNode) != finerBytes)
        failDamaged(extent.offset);
    // Because of this record, size() is one more than the number of nodes, and an array that was
    // read is never empty. That is how a loaded level is told from a missing one.
    nodes.emplace_back();
    return nodes;
}

void ChunkedOctree::readTopLevels(const BinaryFile& file)
{
    const unsigned count = m_header.depth - m_header.chunkLevel + 1;
    // The coarsest level holds the root alone, or nothing in a cloud without points. In that case
    // readLevel forces every finer top level to be empty too.
    if (m_header.topLevels[count - 1].bytes != (m_header.pointCount ? sizeof(pc2_OctreeNode) : 0))
        failDamaged(0);
    m_topLevels.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        m_topLevels[i] =
            readLevel(file, m_header.topLevels[i], m_header.chunkLevel + i, i ? m_header.topLevels[i - 1].bytes : 0);
        m_topPointers.push_back(m_topLevels[i].data());
    }
    // Without points, the padding record serves as the root.
    if (m_header.pointCount == 0)
        m_topLevels.back().front().flags = pc2_OctreeNode::Hidden;
    m_records.topLevels = m_topPointers.data();
    m_records.rootNode = m_topPointers.back();
}

void ChunkedOctree::prepareChunks(const BinaryFile& file)
{
    const unsigned chunkLevel = m_header.chunkLevel;
    const size_t count = m_topLevels.front().size() - 1;
    m_directory = readBlock<Extent>(file, m_header.chunkDirectory);
    if (m_directory.size() != count * (chunkLevel + 1))
        failDamaged(m_header.chunkDirectory.offset);

    m_chunks.resize(count);
    m_chunkOfNode.resize(count);
    std::iota(m_chunkOfNode.begin(), m_chunkOfNode.end(), 0);
    m_chunkTable = decltype(m_chunkTable)(count);
    // Atomics can be neither copied nor moved, so the vector is built at its final size instead of
    // being resized.
    m_levelPointers = decltype(m_levelPointers)(count * chunkLevel);
    m_records.chunkOfNode = m_chunkOfNode.data();
    m_records.chunkTable = m_chunkTable.data();
    m_shownLevels = std::make_unique<ShownLevels>(m_chunkTable);
    m_records.shownLevels = m_shownLevels.get();
    findChunkKeys(*m_records.rootNode, m_header.depth, 0);

    for (size_t chunk = 0; chunk < count; ++chunk) {
        const pc2_OctreeNode& root = m_topLevels.front()[chunk];
        if (std::popcount(root.childMask) * sizeof root != bytesBelow(chunk, chunkLevel))
            failDamaged(m_header.chunkDirectory.offset);
        m_chunkTable[chunk].levels = &m_levelPointers[chunk * chunkLevel];
        m_chunks[chunk].levels.resize(chunkLevel);
        // This value means that nothing below the root is loaded yet. Key, level slots and table
        // pointer must be set before loadNextLevel, which uses them all. Where a chunk has fewer
        // levels than the preview wants, the remaining calls return without reading.
        m_chunks[chunk].finestLevel = chunkLevel;
        for (unsigned i = 0; i < PreviewLevels; ++i)
            loadNextLevel(file, chunk);
    }
}

// A node's index at chunkLevel is also the index of its chunk, so m_chunks must have its full size
// before this runs.
void ChunkedOctree::findChunkKeys(const pc2_OctreeNode& node, unsigned level, uint64_t key)
{
    const unsigned childLevel = level - 1;
    for (auto [octant, index] : childrenOf(node)) {
        if (childLevel == m_header.chunkLevel)
            m_chunks[index].key = childKey(key, level, octant);
        else
            findChunkKeys(m_topLevels[childLevel - m_header.chunkLevel][index], childLevel,
                          childKey(key, level, octant));
    }
}

const Extent& ChunkedOctree::extentOf(size_t chunk, unsigned level) const
{
    // Each chunk has chunkLevel + 1 extents in a row, the last one for its keyed points. With
    // chunkLevel 5, level 3 of chunk 2 is entry 2 * 6 + 3 = 15.
    return m_directory[chunk * (m_header.chunkLevel + 1) + level];
}

uint64_t ChunkedOctree::bytesBelow(size_t chunk, unsigned level) const
{
    // Callers take 0 as "nothing finer to load", whether the chunk is at level 0 or ends earlier
    // in leaves.
    return level > 0 ? extentOf(chunk, level - 1).bytes : 0;
}

ChunkedOctree::NodeArray ChunkedOctree::readChunkLevel(const BinaryFile& file, size_t chunk, unsigned level) const
{
    return removingIfDamaged(m_file,
                             [&] { return readLevel(file, extentOf(chunk, level), level, bytesBelow(chunk, level)); });
}

std::vector<ChunkedOctree::NodeArray> ChunkedOctree::readChunk(size_t chunk) const
{
    return readChunk(m_file.open(), chunk);
}

std::vector<ChunkedOctree::NodeArray> ChunkedOctree::readChunk(const BinaryFile& file, size_t chunk) const
{
    std::vector<NodeArray> levels;
    for (unsigned level = 0; level < m_header.chunkLevel; ++level)
        levels.push_back(readChunkLevel(file, chunk, level));
    return levels;
}

std::vector<KeyedPoint> ChunkedOctree::readKeyedPoints(size_t chunk) const
{
    return readKeyedPoints(m_file.open(), chunk);
}

std::vector<KeyedPoint> ChunkedOctree::readKeyedPoints(const BinaryFile& file, size_t chunk) const
{
    // With solid leaves the points have a block of their own; otherwise they are rebuilt from the
    // paths in the leaves.
    if (m_header.solidLeaves)
        return removingIfDamaged(m_file,
                                 [&] { return readBlock<KeyedPoint>(file, extentOf(chunk, m_header.chunkLevel)); });
    std::vector<KeyedPoint> points;
    collectLeaves(readChunk(file, chunk), m_topLevels.front()[chunk], m_header.chunkLevel, m_chunks[chunk].key, points);
    return points;
}

void ChunkedOctree::readPoints(const std::function<void(std::span<const SourcePoint>)>& sink) const
{
    readPoints(sink, [](const BoundingBoxTemplate<double>&) { return true; });
}

void ChunkedOctree::readPoints(const std::function<void(std::span<const SourcePoint>)>& sink,
                               const std::function<bool(const BoundingBoxTemplate<double>&)>& wanted) const
{
    // Holding this tree keeps it alive and gives all chunks the same state, even if setHidden is
    // called during the streaming.
    const SelectionTree hiddenPoints = hidden();
    const BinaryFile file = m_file.open();
    std::vector<SourcePoint> batch;
    for (size_t chunk = 0; chunk < chunkCount(); ++chunk) {
        if (!wanted(cellAt(chunkKey(chunk), m_header.chunkLevel)))
            continue;
        batch.clear();
        for (const KeyedPoint& point : readKeyedPoints(file, chunk)) {
            if (!selectionAt(hiddenPoints, point.key, m_header.depth).isSelected())
                batch.push_back({positionOf(point.key), {point.red, point.green, point.blue}});
        }
        // The batch is reused, so the span is valid only during the call. It may be empty when all
        // points of the chunk are hidden. Colours come as they are in the file, without the gains.
        sink(batch);
    }
}

} // namespace Yx
