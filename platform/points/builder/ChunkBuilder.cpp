#include "points/builder/ChunkBuilder.h"

#include <numeric>

namespace Yx {

using namespace OctreeFormat;
using Points = std::span<const KeyedPoint>;

void sortByKey(std::vector<KeyedPoint>& points)
{
    constexpr unsigned DigitBits = 11;
    constexpr uint64_t DigitMask = (1 << DigitBits) - 1;

    uint64_t differing = 0;
    for (const KeyedPoint& point : points)
        differing |= point.key ^ points.front().key;

    std::vector<KeyedPoint> sorted(points.size());
    for (unsigned shift = 0; shift < std::bit_width(differing); shift += DigitBits) {
        std::array<size_t, DigitMask + 1> next{};
        for (const KeyedPoint& point : points)
            ++next[point.key >> shift & DigitMask];
        std::exclusive_scan(next.begin(), next.end(), next.begin(), size_t(0));
        for (const KeyedPoint& point : points)
            sorted[next[point.key >> shift & DigitMask]++] = point;
        points.swap(sorted);
    }
}

CellCounts countCells(Points points)
{
    // Neighbours whose keys first differ in the bits of level l are in different cells on l and on all finer levels.
    std::array<uint64_t, MaxDepth + 3> partings{};
    for (size_t i = 1; i < points.size(); ++i)
        ++partings[(std::bit_width(points[i - 1].key ^ points[i].key) + 2) / 3];
    CellCounts cells;
    uint64_t count = !points.empty();
    for (size_t level = cells.size(); level-- > 0;)
        cells[level] = count += partings[level + 1];
    return cells;
}

std::optional<unsigned> closingLevel(Points points)
{
    constexpr size_t FewestPoints = 48;
    // Cells with this many points each have few empty cells among them...
    constexpr double ClosingFill = 1.6;
    // ...unless the points lie in rows, as a scanner leaves them on a floor. Then halving the cells doubles their
    // number, where a surface would give four times as many.
    constexpr double SurfaceGrowth = 2.8;
    // A cable is a row on every level, and must not swell without end.
    constexpr double FullestFill = 3.5;

    if (points.size() < FewestPoints)
        return std::nullopt;
    const CellCounts cells = countCells(points);
    if (cells[0] < FewestPoints)
        return std::nullopt;
    unsigned level = 0;
    for (; level < MaxDepth; ++level) {
        const double fill = double(cells[0]) / cells[level];
        const double growth = double(cells[level]) / cells[level + 1];
        if (fill >= FullestFill || (fill >= ClosingFill && growth >= SurfaceGrowth))
            break;
    }
    return level;
}

Rgb8 PointSum::meanColor() const
{
    if (count == 1)
        return {uint8_t(red), uint8_t(green), uint8_t(blue)};
    const auto mean = [share = 1.0 / count](uint64_t sum) { return uint8_t(sum * share + 0.5); };
    return {mean(red), mean(green), mean(blue)};
}

pc2_OctreeNode PointSum::innerNode(uint8_t childMask, size_t firstChild) const
{
    return {.childMask = childMask,
            .color = meanColor(),
            .firstChild = uint32_t(firstChild),
            .payload = uint32_t(std::min<uint64_t>(count, UINT32_MAX))};
}

namespace {

/// Where a cloud thins out, as far from a scanner, separate points say more than a heap of boulders. So a leaf may
/// outgrow the typical one only a little, and only while it stays small in a picture of the whole cloud.
unsigned highestSolidLeaf(const ChunkNodes::Shape& shape)
{
    constexpr int MostLevelsAboveTypical = 2, LevelsOfAPicture = 9;
    const int typical = int(shape.typicalLeafLevel);
    return std::clamp(int(shape.depth) - LevelsOfAPicture, typical, typical + MostLevelsAboveTypical);
}

class NodeWriter {
public:
    NodeWriter(ChunkNodes& nodes, const ChunkNodes::Shape& shape)
        : m_levels(nodes.levels), m_solid(shape.solidLeaves),
          m_highestLeaf(std::min(shape.chunkLevel - 1, pc2_OctreeNode::MaxInlinePathLevel))
    {
        if (m_solid)
            m_highestLeaf = std::min(m_highestLeaf, highestSolidLeaf(shape));
    }

    /// Going depth first appends every level's nodes in key order, which puts siblings side by side.
    PointSum addNode(Points points, unsigned level, unsigned solidLevel)
    {
        if (m_solid)
            solidLevel = closingLevel(points).value_or(solidLevel);
        const bool endsHere = m_solid ? level <= solidLevel : points.front().key == points.back().key;
        if (endsHere && level <= m_highestLeaf)
            return addLeaf(points, level);

        const size_t firstChild = m_levels[level - 1].size();
        uint8_t childMask = 0;
        PointSum sum;
        forEachCell(points, level - 1, [&](Points child) {
            childMask |= 1 << (child.front().key >> 3 * (level - 1) & 7);
            sum += addNode(child, level - 1, solidLevel);
        });
        m_levels[level].push_back(sum.innerNode(childMask, firstChild));
        return sum;
    }

private:
    PointSum addLeaf(Points points, unsigned level)
    {
        PointSum sum;
        for (const KeyedPoint& point : points)
            sum += {1, point.red, point.green, point.blue};
        const auto count = uint32_t(std::min<uint64_t>(sum.count, 0xFFFFFF));
        m_levels[level].push_back({.leafPoints = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16)},
                                   .color = sum.meanColor(),
                                   .firstChild = InlinePathOffset,
                                   .payload = uint32_t(points[points.size() / 2].key & bitsBelow(level))});
        return sum;
    }

    std::vector<std::vector<pc2_OctreeNode>>& m_levels;
    const bool m_solid;
    unsigned m_highestLeaf;
};

} // namespace

ChunkNodes ChunkNodes::of(Points points, const Shape& shape)
{
    ChunkNodes nodes;
    nodes.levels.resize(shape.chunkLevel + 1);
    nodes.sum = NodeWriter(nodes, shape).addNode(points, shape.chunkLevel, shape.typicalLeafLevel);
    return nodes;
}

} // namespace Yx
