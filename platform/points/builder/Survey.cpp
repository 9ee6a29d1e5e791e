#include "points/builder/Survey.h"

#include "points/builder/ChunkBuilder.h"

#include <mutex>

namespace Yx {

using namespace OctreeFormat;

namespace {

constexpr double Millimetre = 0.001;
/// A small object gets units below a millimetre, down to a micrometre, so that it spans this many levels.
constexpr unsigned MinDepth = 13;
constexpr double MinScale = 1e-6;

/// Small chunks load little that is not seen; large ones keep the resident top of the tree small.
constexpr uint64_t PointsPerChunk = 4096;
constexpr uint64_t FewestChunks = 8, UsualMostChunks = 1 << 14, MostChunks = 1 << 16;

/// Bounds and an even sample of a stream of unknown length. The sample is the points with the smallest hashes,
/// so the order in which the batches arrive makes no difference.
class Sampler {
public:
    struct Entry {
        uint64_t hash;
        Vec3d<double> position;
    };
    static constexpr size_t Capacity = 1 << 19;

    uint64_t count = 0;
    BoundingBoxTemplate<double> bounds;
    std::vector<Entry> sample;

    void add(std::span<const SourcePoint> batch)
    {
        Sampler part;
        const uint64_t limit = m_hashLimit;
        for (const SourcePoint& point : batch) {
            if (!point.position.isFinite())
                continue;
            part.bounds.add(point.position);
            if (const uint64_t hash = hashOf(point.position, ++part.count); hash <= limit)
                part.sample.push_back({hash, point.position});
        }
        merge(part);
    }

private:
    static uint64_t hashOf(const Vec3d<double>& position, uint64_t hash)
    {
        for (double coordinate : {position.x, position.y, position.z, 0.0}) {
            hash = (hash ^ std::bit_cast<uint64_t>(coordinate)) * 0x9E3779B97F4A7C15;
            hash ^= hash >> 32;
        }
        return hash;
    }

    void merge(const Sampler& part)
    {
        std::scoped_lock lock(m_lock);
        count += part.count;
        bounds.add(part.bounds);
        const auto isDropped = [this](const Entry& entry) { return entry.hash > m_hashLimit; };
        std::ranges::remove_copy_if(part.sample, std::back_inserter(sample), isDropped);
        while (sample.size() > Capacity && m_hashLimit > 0) {
            m_hashLimit = m_hashLimit / 2;
            std::erase_if(sample, isDropped);
        }
    }

    std::mutex m_lock;
    std::atomic<uint64_t> m_hashLimit = UINT64_MAX;
};

void chooseGrid(Survey& survey)
{
    const Vec3d<double> size = survey.bounds.getSize();
    const double extent = std::max({size.x, size.y, size.z});
    if (!std::isfinite(extent))
        throw PointDataError("The points lie too far apart to be held in one cloud.");

    // Halving keeps a millimetre a whole number of units.
    survey.scale = Millimetre;
    while (survey.scale > MinScale && extent / survey.scale < 1 << (MinDepth - 1))
        survey.scale /= 2;
    survey.scale = std::max(survey.scale, extent / ((1 << MaxDepth) - 2));
    // The least point lies in the middle of its cell, and so does every point of a cloud rounded to millimetres.
    survey.origin = survey.bounds.min - Vec3d(0.5, 0.5, 0.5) * survey.scale;
    survey.depth = std::max<unsigned>(2, std::bit_width(uint32_t(extent / survey.scale + 1)));
}

void findUsualHeights(Survey& survey, std::vector<Sampler::Entry>& sample)
{
    const auto heightAt = [&](size_t rank) {
        std::ranges::nth_element(sample, sample.begin() + rank, {}, [](const auto& entry) { return entry.position.z; });
        return sample[rank].position.z;
    };
    const size_t outliers = sample.size() / 200;
    survey.low = heightAt(outliers);
    survey.high = heightAt(sample.size() - 1 - outliers);
}

size_t fullestCell(std::span<const KeyedPoint> points, unsigned level)
{
    size_t fullest = 0;
    forEachCell(points, level, [&](std::span<const KeyedPoint> cell) { fullest = std::max(fullest, cell.size()); });
    return fullest;
}

unsigned chooseChunkLevel(const Survey& survey, std::span<const KeyedPoint> sample, size_t samplesPerBucket)
{
    const CellCounts cells = countCells(sample);
    const uint64_t wanted = std::clamp(survey.pointCount / PointsPerChunk, FewestChunks, UsualMostChunks);
    unsigned level = survey.depth - 1;
    while (level > 1 && cells[level - 1] <= wanted)
        --level;
    // A chunk is sorted in one piece, so a dense spot, as under a scanner, is worth more chunks everywhere.
    const uint64_t affordable = std::min(MostChunks, 16 * wanted);
    while (level > 1 && cells[level - 1] <= affordable && fullestCell(sample, level) > 4 * samplesPerBucket)
        --level;
    return level;
}

/// A run of sorted points is a patch of the cloud, so this is the level at which the median point's surface closes.
unsigned medianClosingLevel(std::span<const KeyedPoint> sample)
{
    constexpr size_t PatchPoints = 256;
    std::vector<unsigned> levels;
    for (size_t first = 0; first < sample.size(); first += PatchPoints) {
        if (const auto level = closingLevel(sample.subspan(first, std::min(PatchPoints, sample.size() - first))))
            levels.push_back(*level);
    }
    std::ranges::sort(levels);
    return levels.empty() ? 0 : levels[levels.size() / 2];
}

std::vector<uint64_t> chooseBuckets(std::span<const KeyedPoint> sample, unsigned chunkLevel, size_t samplesPerBucket)
{
    std::vector<uint64_t> starts;
    size_t filled = 0;
    forEachCell(sample, chunkLevel, [&](std::span<const KeyedPoint> chunk) {
        if (filled > 0 && filled + chunk.size() > samplesPerBucket) {
            starts.push_back(chunk.front().key & ~bitsBelow(chunkLevel));
            filled = 0;
        }
        filled += chunk.size();
    });
    return starts;
}

} // namespace

Survey Survey::of(const PointSource& source, size_t bucketPoints, const std::function<void(double)>& advance)
{
    Sampler sampler;
    source.read([&](std::span<const SourcePoint> batch, double share) {
        sampler.add(batch);
        advance(share);
    });
    if (sampler.count == 0)
        return {};
    if (sampler.sample.empty())
        sampler.sample.push_back({0, sampler.bounds.min});

    Survey survey{.pointCount = sampler.count, .bounds = sampler.bounds};
    chooseGrid(survey);
    findUsualHeights(survey, sampler.sample);

    std::vector<KeyedPoint> sample;
    for (const Sampler::Entry& entry : sampler.sample)
        sample.push_back({survey.keyOf(entry.position)});
    sortByKey(sample);

    // A small cloud is still cut into enough buckets to keep every core busy.
    const double thinning = double(survey.pointCount) / sample.size();
    const size_t samplesPerBucket = std::max<size_t>(1, bucketPoints / thinning);
    survey.chunkLevel = chooseChunkLevel(survey, sample, samplesPerBucket);
    survey.bucketStarts = chooseBuckets(sample, survey.chunkLevel, std::min(samplesPerBucket, sample.size() / 32));

    // On a surface, four times the points close it one level further down.
    const int levelsFiner = int(std::lround(std::log2(thinning) / 2));
    survey.typicalLeafLevel = std::max(0, int(medianClosingLevel(sample)) - levelsFiner);
    return survey;
}

} // namespace Yx
