#pragma once

#include "points/BinaryFile.h"
#include "points/OctreeFormat.h"

#include <mutex>
#include <vector>

namespace Yx {

/// Deals points out to buckets by key range, and parks them in a nameless file until each bucket has its turn.
/// Any number of threads may add; once they are done, any number may take.
class BucketStore {
public:
    BucketStore(std::vector<uint64_t> bucketStarts, const std::filesystem::path& nextTo);

    size_t bucketCount() const { return m_buckets.size(); }
    uint64_t pointCount(size_t bucket) const;
    void add(std::span<const OctreeFormat::KeyedPoint> points);
    std::vector<OctreeFormat::KeyedPoint> take(size_t bucket);

private:
    struct Bucket {
        std::mutex lock;
        std::vector<OctreeFormat::KeyedPoint> unwritten;
        std::vector<uint64_t> pageOffsets;
    };

    void append(Bucket& bucket, std::span<const OctreeFormat::KeyedPoint> points);

    const std::vector<uint64_t> m_starts;
    std::vector<Bucket> m_buckets;
    const size_t m_pagePoints;
    BinaryFile m_file;
    std::atomic<uint64_t> m_fileSize = 0;
};

} // namespace Yx
