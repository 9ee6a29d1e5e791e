#pragma once

#include "geometry/Box.h"
#include "points/BinaryFile.h"
#include "points/OctreeFormat.h"
#include "points/PointSource.h"
#include "points/ShownLevels.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Yx {

/// A selection or a set of hidden points, by its root. Null stands for none. See ChunkedSelection.h.
using SelectionTree = std::shared_ptr<const selection_tree_node>;

/// The part of a cell that lies within the cloud's bounds, in the database's frame.
struct OctreeCell {
    BoundingBoxTemplate<double> box;
    uint64_t pointCount = 0;
};

/// An open cache file: owns the memory behind a pc2_Octree, and moves the chunks' levels in and out of it.
/// Everything here may be called on any thread, also while passes run.
class ChunkedOctree {
public:
    using NodeArray = std::vector<pc2_OctreeNode>;

    /// Reads only the top of the tree. Throws PointDataError for a file that is missing or damaged.
    static std::shared_ptr<ChunkedOctree> open(const std::filesystem::path& path);
    /// Every octree that is open in this process. They compete for the same memory.
    static std::vector<std::shared_ptr<ChunkedOctree>> allOpen();

    /// What the passes work on.
    pc2_Octree& records() { return m_records; }
    const pc2_Octree& records() const { return m_records; }

    /// Of the source that the tree was built from.
    const std::string& identity() const { return m_identity; }
    uint64_t pointCount() const { return m_header.pointCount; }
    /// Empty in a cloud without points.
    BoundingBoxTemplate<double> bounds() const { return m_header.bounds; }
    /// The cells of the finest level that has at most `limit` of them; never finer than the chunks.
    std::vector<OctreeCell> cells(size_t limit = SIZE_MAX) const;

    /// The centre of the unit cell that `key` leads to.
    Vec3d<double> positionOf(uint64_t key) const;
    /// The cell of `level` whose first unit cell has `key`, as far as it lies within the bounds.
    BoundingBoxTemplate<double> cellAt(uint64_t key, unsigned level) const;

    /// Streams the points that are not hidden from the file, chunk by chunk, whatever is loaded.
    /// With path leaves, points that share a unit cell come as copies of one.
    void readPoints(const std::function<void(std::span<const SourcePoint>)>& sink) const;
    /// The same, of only those chunks whose bounds `wanted` accepts.
    void readPoints(const std::function<void(std::span<const SourcePoint>)>& sink,
                    const std::function<bool(const BoundingBoxTemplate<double>&)>& wanted) const;
    /// A private copy of a chunk's node arrays, by level, without hidden bits.
    std::vector<NodeArray> readChunk(size_t chunk) const;
    /// Each point of a chunk by its unit cell, sorted by key: the points that a leaf stands for lie side by side.
    std::vector<OctreeFormat::KeyedPoint> readKeyedPoints(size_t chunk) const;
    uint64_t chunkKey(size_t chunk) const { return m_chunks[chunk].key; }

    /// Hides exactly the points of `hidden`, in what is loaded now and in what is loaded later.
    void setHidden(SelectionTree hidden);
    SelectionTree hidden() const;
    /// Counts those calls, and the changes of the colour gains: whatever would make a pass find other samples. Unlike
    /// `hidden`, it never waits for the loader.
    uint64_t hiddenRevision() const { return m_hiddenRevision; }

    /// Multiplies each colour channel of the nodes by its gain, in what is loaded now and in what is loaded later,
    /// starting each time from the colours in the file; 1 each leaves them as they are there.
    void setColorGains(const Vec3f& gains);
    Vec3f colorGains() const;

    size_t chunkCount() const { return m_chunks.size(); }
    /// The memory that evicting could free.
    size_t loadedBytes() const { return m_loadedBytes; }
    /// What `loadNextLevel` would add; 0 when the chunk is complete.
    size_t nextLevelBytes(size_t chunk) const;
    /// The tick of the pass for which the chunk last grew; 0 when it has nothing to evict.
    uint64_t loadTick(size_t chunk) const;
    /// The latest pass through the chunk went down to the finest level that is loaded.
    bool usesFinestLevel(size_t chunk) const;
    /// A pass that went down to `level` has read the finest level that is loaded.
    bool readsFinestLevel(size_t chunk, unsigned level) const;
    /// Throws PointDataError when the file turns out to be damaged, and removes it so that it is built again.
    void loadNextLevel(size_t chunk);
    /// True only the first time: whoever finds the file damaged tells the user once, however many chunks fail.
    bool isFirstDamage() { return !m_damageFound.exchange(true); }
    /// Returns the bytes freed: 0 when a pass is inside the chunk, or when only its preview levels are left.
    size_t evictFinestLevel(size_t chunk);

private:
    struct Chunk {
        uint64_t key = 0;
        unsigned finestLevel = 0; ///< In memory. Unlike the record's loadedLevel, it does not jump to 0 at the end.
        uint64_t loadTick = 0;
        std::vector<NodeArray> levels;
    };

    explicit ChunkedOctree(const BinaryFile& file);

    void readHeader(const BinaryFile& file);
    void readTopLevels(const BinaryFile& file);
    void prepareChunks(const BinaryFile& file);
    void findChunkKeys(const pc2_OctreeNode& node, unsigned level, uint64_t key);

    [[noreturn]] void failDamaged(uint64_t offset) const;
    template <class T>
    std::vector<T> readBlock(const BinaryFile& file, const OctreeFormat::Extent& extent) const;
    NodeArray readLevel(const BinaryFile& file, const OctreeFormat::Extent& extent, unsigned level,
                        uint64_t finerBytes) const;
    NodeArray readChunkLevel(const BinaryFile& file, size_t chunk, unsigned level) const;
    std::vector<NodeArray> readChunk(const BinaryFile& file, size_t chunk) const;
    std::vector<OctreeFormat::KeyedPoint> readKeyedPoints(const BinaryFile& file, size_t chunk) const;
    void loadNextLevel(const BinaryFile& file, size_t chunk);
    const OctreeFormat::Extent& extentOf(size_t chunk, unsigned level) const;
    uint64_t bytesBelow(size_t chunk, unsigned level) const;

    void publishLoadedLevel(size_t chunk);
    void applyHiddenToTop(unsigned level, size_t index, const selection_tree_node& before,
                          const selection_tree_node& now);

    /// Open only while it is read, since a process may show thousands of scans.
    ReopenedFile m_file;
    OctreeFormat::Header m_header;
    std::string m_identity;
    std::vector<OctreeFormat::Extent> m_directory;

    pc2_Octree m_records;
    std::vector<NodeArray> m_topLevels;
    std::vector<const pc2_OctreeNode*> m_topPointers;
    std::vector<uint32_t> m_chunkOfNode;
    std::vector<pc2_ChunkTableEntry> m_chunkTable;
    std::unique_ptr<ShownLevels> m_shownLevels;
    std::vector<std::atomic<const pc2_OctreeNode*>> m_levelPointers;
    std::atomic<size_t> m_loadedBytes = 0;
    std::atomic<uint64_t> m_hiddenRevision = 0;
    std::atomic<bool> m_damageFound = false;

    mutable std::mutex m_residencyLock; ///< Among those who load, evict and hide. Passes never take it.
    std::vector<Chunk> m_chunks;
    SelectionTree m_hidden;
    Vec3f m_colorGains{1, 1, 1};
};

} // namespace Yx
