/*
 * Writes a point cloud as an octree file, reading the source twice: once for the survey that fixes
 * the grid, the chunk level and the bucket limits, and once to deal the points out to buckets.
 * Threads then sort the buckets, cut them into chunks and append the blocks to a temporary file as
 * they finish. Each append returns the extent of its block, which is how the directory and the
 * header find it, so the header comes last. Only then does the file take the target's name.
 */
#include "points/OctreeBuilder.h"

#include "base/Log.h"
#include "base/Parallel.h"
#include "points/HeightTint.h"
#include "points/builder/BucketStore.h"
#include "points/builder/ChunkBuilder.h"
#include "points/builder/Survey.h"

#include <tbb/task_arena.h>

namespace Yx {

using namespace OctreeFormat;

namespace {

/// More threads would only add to the memory: by then the disk sets the pace.
constexpr int MostSortingThreads = 16;

/// Adds up the work of all threads and stages for one PointProgress.
class ProgressMeter {
public:
    static constexpr double Surveying = 0.15, Dealing = 0.3, Building = 0.55;

    explicit ProgressMeter(const PointProgress& progress) : m_progress(progress) {}

    void advance(double fraction)
    {
        // The lock covers the report too, or two threads could hand in their totals in the wrong
        // order.
        std::scoped_lock lock(m_lock);
        m_done = std::min(1.0, m_done + fraction);
        reportProgress(m_progress, m_done);
    }

private:
    const PointProgress& m_progress;
    std::mutex m_lock;
    double m_done = 0;
};

/// What is kept of a chunk once its bulk is in the file.
struct WrittenChunk {
    // The whole key of the chunk's first point; the bits below the chunk level are still in it.
    uint64_t key;
    PointSum sum;
    std::vector<Extent> extents;
    /// The root and the preview levels. They go to the end of the file, so that opening reads one stretch.
    std::vector<std::vector<pc2_OctreeNode>> levels;
};

/// Surveys the cloud, deals its points out to buckets on disk, turns each bucket into chunks, and puts the top on.
class Builder {
public:
    Builder(const PointSource& source, const std::filesystem::path& target, const OctreeOptions& options)
        : m_source(source), m_target(target), m_options(options), m_meter(options.progress),
          m_file(BinaryFile::createTemporary(target))
    {}

    void run()
    {
        // Taken first: should the source change from here on, the file is stale rather than wrongly fresh.
        const std::string identity = m_source.identity();
        m_header.identity = append<char>(identity);
        m_survey = Survey::of(m_source, m_options.bucketPoints,
                              [this](double share) { m_meter.advance(share * ProgressMeter::Surveying); });
        if (m_survey.scale > 0.001)
            log(LogLevel::Warning,
                String::printf("The cloud is so large that its positions are rounded to %g m.", m_survey.scale));

        BucketStore buckets(m_survey.bucketStarts, m_target);
        dealOut(buckets);
        std::vector<WrittenChunk> chunks = buildChunks(buckets);
        writeDirectory(chunks);
        writeTopLevels(chunks);
        writeHeader();
        m_meter.advance(1);
        m_file.publishAs(m_target);
    }

private:
    bool hasSolidLeaves() const { return m_options.leaves == LeafKind::Solid; }

    template <class T>
    Extent append(std::span<const T> block)
    {
        const auto bytes = std::as_bytes(block);
        // fetch_add reserves the range before anything is written, so threads write to separate
        // parts without a lock: at a size of 1000, blocks of 100 and 50 bytes get the offsets 1000
        // and 1100.
        const Extent extent{m_fileSize.fetch_add(bytes.size()), bytes.size(), checksumOf(bytes)};
        m_file.write(extent.offset, bytes);
        return extent;
    }

    void dealOut(BucketStore& buckets)
    {
        const bool hasColor = m_source.hasColor();
        // Batches may arrive on several threads, so each fills a vector of its own and the total
        // is atomic.
        std::atomic<uint64_t> count = 0;
        m_source.read([&](std::span<const SourcePoint> batch, double share) {
            std::vector<KeyedPoint> points;
            points.reserve(batch.size());
            for (const SourcePoint& point : batch) {
                if (!point.position.isFinite())
                    continue;
                const Rgb8 color =
                    hasColor ? point.color : tintForHeight(point.position.z, m_survey.low, m_survey.high);
                points.push_back({m_survey.keyOf(point.position), color.r, color.g, color.b, 0});
            }
            buckets.add(points);
            count += points.size();
            m_meter.advance(share * ProgressMeter::Dealing);
        });
        // Both readings skip positions that are not finite, so with an unchanged source the two
        // counts agree.
        if (count != m_survey.pointCount)
            throw PointDataError("The points changed while their octree was being built.");
    }

    /// In key order.
    std::vector<WrittenChunk> buildChunks(BucketStore& buckets)
    {
        // Each task fills the slot of its own bucket, which needs no lock. Buckets are rising key
        // ranges of whole chunks, so joining the slots gives key order, whichever task ends first.
        std::vector<std::vector<WrittenChunk>> byBucket(buckets.bucketCount());
        const auto buildBucket = [&](size_t bucket) {
            std::vector<KeyedPoint> points = buckets.take(bucket);
            sortByKey(points);
            forEachCell(points, m_survey.chunkLevel,
                        [&](std::span<const KeyedPoint> chunk) { byBucket[bucket].push_back(writeChunk(chunk)); });
            m_meter.advance(ProgressMeter::Building * points.size() / std::max<uint64_t>(1, m_survey.pointCount));
        };
        // A task holds its whole bucket in memory, so the number of threads bounds the peak: a
        // concurrency of 8 stays 8, one of 64 becomes 16.
        tbb::task_arena(std::min(MostSortingThreads, tbb::this_task_arena::max_concurrency())).execute([&] {
            parallelFor(byBucket.size(), buildBucket);
        });

        std::vector<WrittenChunk> chunks;
        for (auto& bucket : byBucket)
            std::ranges::move(bucket, std::back_inserter(chunks));
        return chunks;
    }

    WrittenChunk writeChunk(std::span<const KeyedPoint> points)
    {
        const unsigned chunkLevel = m_survey.chunkLevel;
        ChunkNodes nodes =
            ChunkNodes::of(points, {chunkLevel, hasSolidLeaves(), m_survey.typicalLeafLevel, m_survey.depth});
        std::vector<Extent> extents(chunkLevel + 1);
        // The finer levels go out at once. The vector taken by exchange lives until append returns
        // and is then freed; the empty one left behind keeps the level indices right.
        for (unsigned level = 0; level < previewLevel(chunkLevel); ++level)
            extents[level] = append<pc2_OctreeNode>(std::exchange(nodes.levels[level], {}));
        if (hasSolidLeaves())
            extents.back() = append(points);
        return {points.front().key, nodes.sum, std::move(extents), std::move(nodes.levels)};
    }

    void writeDirectory(std::vector<WrittenChunk>& chunks)
    {
        std::vector<Extent> directory;
        for (WrittenChunk& chunk : chunks) {
            for (unsigned level = m_survey.chunkLevel; level-- > previewLevel(m_survey.chunkLevel);)
                chunk.extents[level] = append<pc2_OctreeNode>(chunk.levels[level]);
            // Each chunk adds the same number of extents, so those of chunk i start at i *
            // (chunkLevel + 1).
            directory.insert(directory.end(), chunk.extents.begin(), chunk.extents.end());
        }
        m_header.chunkDirectory = append<Extent>(directory);
    }

    void writeTopLevels(const std::vector<WrittenChunk>& chunks)
    {
        struct Cell {
            uint64_t key;
            PointSum sum;
            uint8_t childMask;
            size_t firstChild;
        };
        std::vector<Cell> cells;
        for (const WrittenChunk& chunk : chunks)
            cells.push_back(
                {chunk.key >> 3 * m_survey.chunkLevel, chunk.sum, chunk.levels.back().front().childMask, 0});

        // Each round writes one level and makes the next coarser one out of it. In the last round
        // all bits have been shifted out of the key, which leaves the root alone: a depth of 16
        // and a chunk level of 6 take 11 rounds.
        for (unsigned top = 0; top <= m_survey.depth - m_survey.chunkLevel; ++top) {
            std::vector<pc2_OctreeNode> nodes;
            std::vector<Cell> parents;
            for (const Cell& cell : cells) {
                // The cells are in key order, so siblings are adjacent and only the last parent
                // can match. Keys 8, 10 and 17 give parent 1 with mask 0b101 and first child 0,
                // and parent 2 with mask 0b10 and first child 2.
                if (parents.empty() || parents.back().key != cell.key >> 3)
                    parents.push_back({cell.key >> 3, {}, 0, nodes.size()});
                parents.back().sum += cell.sum;
                parents.back().childMask |= 1 << (cell.key & 7);
                nodes.push_back(cell.sum.innerNode(cell.childMask, cell.firstChild));
            }
            m_header.topLevels[top] = append<pc2_OctreeNode>(nodes);
            cells = std::move(parents);
        }
    }

    void writeHeader()
    {
        m_header.fileSize = m_fileSize;
        m_header.pointCount = m_survey.pointCount;
        m_header.origin = m_survey.origin;
        m_header.bounds = m_survey.bounds;
        m_header.scale = m_survey.scale;
        m_header.depth = m_survey.depth;
        m_header.chunkLevel = m_survey.chunkLevel;
        m_header.solidLeaves = hasSolidLeaves();
        m_header.checksum = checksumOf(m_header);
        m_file.write(0, std::as_bytes(std::span(&m_header, 1)));
    }

    const PointSource& m_source;
    const std::filesystem::path& m_target;
    const OctreeOptions& m_options;
    ProgressMeter m_meter;
    Survey m_survey;
    Header m_header;
    BinaryFile m_file;
    // Starts behind the header, whose place at offset 0 is filled last.
    std::atomic<uint64_t> m_fileSize = sizeof(Header);
};

} // namespace

void buildOctreeFile(const PointSource& source, const std::filesystem::path& target, const OctreeOptions& options)
{
    Builder(source, target, options).run();
}

} // namespace Yx
