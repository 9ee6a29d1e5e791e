/*
 * Sorts points into buckets by key and writes each full page to a temporary file, while a bucket's
 * last, partial page stays in memory. Adding locks one bucket at a time; pointCount and take lock
 * nothing, so they must wait until the adding threads are done.
 */
#include "points/builder/BucketStore.h"

#include <utility>

namespace Yx {

using OctreeFormat::KeyedPoint;

namespace {

/// What the unwritten pages of all buckets hold together.
constexpr size_t BufferedPoints = 1 << 22;
constexpr size_t SmallestPage = 1 << 10, LargestPage = 1 << 14;

} // namespace

// One bucket more than there are starts, for the keys below the first. The page size shares out
// 4194304 points: 1000 buckets get 4194 each, and with more than 4096 buckets it stays at 1024.
BucketStore::BucketStore(std::vector<uint64_t> bucketStarts, const std::filesystem::path& nextTo)
    : m_starts(std::move(bucketStarts)), m_buckets(m_starts.size() + 1),
      m_pagePoints(std::clamp(BufferedPoints / m_buckets.size(), SmallestPage, LargestPage)),
      m_file(BinaryFile::createTemporary(nextTo))
{
    m_file.remove();
}

uint64_t BucketStore::pointCount(size_t bucket) const
{
    return m_buckets[bucket].pageOffsets.size() * m_pagePoints + m_buckets[bucket].unwritten.size();
}

void BucketStore::add(std::span<const KeyedPoint> points)
{
    // Grouping first takes each bucket's lock once a batch, not once a point.
    std::vector<std::vector<KeyedPoint>> groups(m_buckets.size());
    // The starts must ascend. With starts 100 and 200, key 99 goes to bucket 0, key 100 to 1 and
    // key 200 to 2.
    for (const KeyedPoint& point : points)
        groups[std::ranges::upper_bound(m_starts, uint64_t(point.key)) - m_starts.begin()].push_back(point);
    for (size_t bucket = 0; bucket < groups.size(); ++bucket) {
        if (!groups[bucket].empty())
            append(m_buckets[bucket], groups[bucket]);
    }
}

void BucketStore::append(Bucket& bucket, std::span<const KeyedPoint> points)
{
    std::scoped_lock lock(bucket.lock);
    while (!points.empty()) {
        const size_t count = std::min(points.size(), m_pagePoints - bucket.unwritten.size());
        bucket.unwritten.insert(bucket.unwritten.end(), points.begin(), points.begin() + count);
        points = points.subspan(count);
        if (bucket.unwritten.size() == m_pagePoints) {
            const auto page = std::as_bytes(std::span(bucket.unwritten));
            // fetch_add reserves a separate range for each page, so different buckets can write at
            // the same time without overlap.
            bucket.pageOffsets.push_back(m_fileSize.fetch_add(page.size()));
            m_file.write(bucket.pageOffsets.back(), page);
            bucket.unwritten.clear();
        }
    }
}

std::vector<KeyedPoint> BucketStore::take(size_t index)
{
    Bucket& bucket = m_buckets[index];
    // Sized before the exchanges below empty the bucket; a second take returns no points.
    std::vector<KeyedPoint> points(pointCount(index));
    std::span rest(points);
    for (uint64_t offset : std::exchange(bucket.pageOffsets, {})) {
        m_file.read(offset, std::as_writable_bytes(rest.first(m_pagePoints)));
        rest = rest.subspan(m_pagePoints);
    }
    std::ranges::copy(std::exchange(bucket.unwritten, {}), rest.begin());
    return points;
}

} // namespace Yx
