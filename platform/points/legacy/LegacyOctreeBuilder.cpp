/*
 * Builds an octree in memory from several scans. All points are staged in one vector while their
 * bounding box grows; the box then gives the root cube, and the vector is partitioned in place, so
 * that siblings can be built in parallel on separate spans of it. A leaf sorts its span, picks the
 * points in strides along a Z-order curve, so that the first few already spread over the leaf, and
 * packs them. Staging must end before splitting starts, since a growing vector would invalidate
 * the spans.
 */
#include "points/legacy/LegacyOctreeBuilder.h"

#include "points/HeightTint.h"

#include "base/Parallel.h"

#include <bit>
#include <numeric>

namespace Yx {
namespace {

constexpr double LargestLeaf = 64; ///< In metres: 16 bits then make steps of a millimetre.
constexpr double SmallestCell = 0.001;
constexpr double ReadingShare = 0.5; ///< Of the progress.
constexpr size_t MaxScans = 65536;

struct StagedPoint {
    Vec3f position;
    Rgb8 color;
    uint16_t scanId;
};

struct Cell {
    Vec3d<double> corner;
    OctreeBaseNode::Place place;

    // Bits 0, 1 and 2 of the octant choose the upper half in x, y and z, as in Builder::split:
    // octant 5 of a cell of size 8 at the origin has its corner at (4, 0, 4).
    Cell child(unsigned octant, const OctreeBaseNode* root) const
    {
        const double half = place.size / 2;
        const Vec3d<double> side(octant & 1, octant >> 1 & 1, octant >> 2);
        return {corner + side * half, {root, place.path.child(octant), half}};
    }
};

/// A point's place on the Z-order curve through its leaf, in the high half, and its index in the low half.
using CurveKey = uint64_t;
constexpr unsigned CurveLevels = 10;

// Puts two zero bits between the bits of a number below 1024, to make room for the other two axes:
// 0b111 becomes 0b1001001.
uint32_t spreadBits(uint32_t v)
{
    v = (v | v << 16) & 0x030000FF;
    v = (v | v << 8) & 0x0300F00F;
    v = (v | v << 4) & 0x030C30C3;
    return (v | v << 2) & 0x09249249;
}

std::vector<CurveKey> sortAlongCurve(std::span<const StagedPoint> points, const Cell& cell)
{
    constexpr double Steps = 1 << CurveLevels;
    std::vector<CurveKey> keys(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3d<double> p = (Vec3d<double>(points[i].position) - cell.corner) * (Steps / cell.place.size);
        uint32_t code = 0;
        for (unsigned axis = 0; axis < 3; ++axis)
            code |= spreadBits(uint32_t(std::clamp(p[axis], 0.0, Steps - 1))) << axis;
        keys[i] = CurveKey(code) << 32 | i;
    }
    std::ranges::sort(keys);
    return keys;
}

/// Counts the occupied cells of a coarse grid, each as one of its faces.
double estimateSurface(std::span<const CurveKey> keys, double cellSize)
{
    // The shift drops the index and the lower six curve levels, which leaves a grid of 16 cells a
    // side. Sorted keys keep a cell's points together, so each change starts a new cell; the first
    // is counted in advance, so the keys must not be empty. A leaf of 16 m with 40 occupied cells
    // gives 40 square metres.
    constexpr unsigned GridLevels = 4, Shift = 32 + 3 * (CurveLevels - GridLevels);
    size_t occupied = 1;
    for (size_t i = 1; i < keys.size(); ++i)
        occupied += keys[i] >> Shift != keys[i - 1] >> Shift;
    return double(occupied) * std::pow(cellSize / (1 << GridLevels), 2);
}

/// Steps along the curve by the golden section of its length, so that each point falls into one of the widest gaps
/// left so far. Unlike halving, this does not lock onto the regular grid of a scan.
std::vector<uint32_t> evenOrder(std::span<const CurveKey> keys)
{
    // A stride without a common divisor with the count visits every point exactly once. For 8
    // points it goes from 4 to 5, and the order is 0, 5, 2, 7, 4, 1, 6, 3.
    size_t stride = size_t(double(keys.size()) / std::numbers::phi);
    while (std::gcd(stride, keys.size()) != 1)
        ++stride;
    std::vector<uint32_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = uint32_t(keys[i * stride % keys.size()]);
    return order;
}

CompactScanPt quantize(const StagedPoint& point, const BoundingBoxTemplate<double>& box)
{
    // The inverse of CompactScanPt::getPosition, rounded to the nearest step: a share of 0.25
    // gives 16384 - 32767 = -16383. A leaf that is flat along the axis has no extent to divide by
    // and gets the lowest step.
    const auto along = [&](size_t axis) {
        const double extent = box.max[axis] - box.min[axis];
        const double share = extent > 0 ? (point.position[axis] - box.min[axis]) / extent : 0;
        return int16_t(int(share * 2 * CompactScanPt::MAX_EXTENT + 0.5) - CompactScanPt::MAX_EXTENT);
    };
    return {along(0), along(1), along(2), {point.color.r, point.color.g, point.color.b, 0xFF}};
}

// Needs the points sorted by scan, since each scan is taken as one run: ids 2, 2, 5 give two
// points of scan 2 and one of scan 5.
LeafScanInfo countScans(std::span<const StagedPoint> groupedByScan)
{
    LeafScanInfo scans;
    for (auto first = groupedByScan.begin(); first != groupedByScan.end();) {
        const auto end = std::ranges::upper_bound(first, groupedByScan.end(), first->scanId, {}, &StagedPoint::scanId);
        scans.addScan(first->scanId, unsigned(end - first));
        first = end;
    }
    return scans;
}

class Builder {
public:
    Builder(const LegacyOctreeOptions& options, const PointProgress& progress)
        : m_options(options), m_progress(progress)
    {}

    SmartPtr<OctreeBaseNode> build(std::span<const LegacyOctreeInput> inputs)
    {
        auto scans = std::make_shared<std::vector<ScanDataOctInterf>>();
        for (const LegacyOctreeInput& input : inputs) {
            stage(*input.points, uint16_t(scans->size()), ReadingShare / double(inputs.size()));
            scans->push_back(input.scan);
        }
        m_scans = std::move(scans);

        const Vec3d<double> extent = BoundingBoxTemplate<double>(m_box).getSize();
        const Cell cube{Vec3d<double>(m_box.min),
                        {nullptr, {}, std::max({extent.x, extent.y, extent.z, SmallestCell})}};
        auto root = make<OctreeBaseNode>(cube.place);
        split(*root, cube, m_points);
        return root;
    }

private:
    void stage(const PointSource& source, uint16_t scanId, double progressShare)
    {
        const size_t first = m_points.size();
        source.read([&](std::span<const SourcePoint> batch, double share) {
            std::scoped_lock lock(m_lock);
            for (const SourcePoint& point : batch) {
                // Tested after the conversion, so a position too large for a float is dropped as
                // well.
                if (const Vec3f position(point.position); position.isFinite()) {
                    m_points.push_back({position, point.color, scanId});
                    m_box.add(position);
                }
            }
            advance(share * progressShare);
        });
        // Only now is the height range of the source known. The subspan leaves the colours of
        // earlier sources alone.
        if (!source.hasColor())
            for (StagedPoint& point : std::span(m_points).subspan(first))
                point.color = tintForHeight(point.position.z, m_box.min.z, m_box.max.z);
    }

    /// Under m_lock.
    void advance(double share) { reportProgress(m_progress, std::min(m_done += share, 1.0)); }

    void split(OctreeBaseNode& node, const Cell& cell, std::span<StagedPoint> points)
    {
        // All points start in octant 0. Each axis halves the octants made so far and puts the
        // upper part at the index with that axis's bit set, which gives 2, 4 and then 8. A point
        // on the middle plane goes to the upper side, where the child's corner lies.
        std::array<std::span<StagedPoint>, 8> octants{points};
        for (unsigned axis = 0; axis < 3; ++axis) {
            const double middle = cell.corner[axis] + cell.place.size / 2;
            const unsigned bit = 1 << axis;
            for (unsigned lower = 0; lower < bit; ++lower) {
                const auto upper =
                    std::ranges::partition(octants[lower], [&](const auto& p) { return p.position[axis] < middle; });
                octants[lower | bit] = upper;
                octants[lower] = octants[lower].first(octants[lower].size() - upper.size());
            }
        }

        std::array<SmartPtr<OctreeBaseNode>, 8> children;
        parallelFor(8, [&](unsigned octant) {
            if (!octants[octant].empty())
                children[octant] = buildNode(cell.child(octant, node.getRootNode()), octants[octant]);
        });
        for (auto& child : children)
            if (child)
                node.addChild(std::move(child));
    }

    SmartPtr<OctreeBaseNode> buildNode(const Cell& cell, std::span<StagedPoint> points)
    {
        // Five points in a cell of 100 m are still split, for the sake of the 16-bit steps. At the
        // smallest cell or the greatest depth a leaf takes whatever is there, or splitting points
        // that coincide would never end.
        const bool fits = points.size() <= m_options.maxLeafPoints && cell.place.size <= LargestLeaf;
        if (fits || cell.place.size <= SmallestCell || cell.place.path.getDepth() == OctreePath::MaxDepth)
            return buildLeaf(cell, points);
        auto node = make<OctreeBaseNode>(cell.place);
        split(*node, cell, points);
        return node;
    }

    SmartPtr<OctreeBaseNode> buildLeaf(const Cell& cell, std::span<StagedPoint> points)
    {
        BoundingBoxTemplate<double> box;
        for (const StagedPoint& point : points)
            box.add(Vec3d<double>(point.position));

        // The batches arrive in any order; this makes the leaf the same each time, and groups it by scan.
        std::ranges::sort(points, {}, [](const StagedPoint& p) {
            return std::tuple(p.scanId, p.position.x, p.position.y, p.position.z);
        });
        // The keys hold indices into the points, so they can be made only after the sort.
        const auto keys = sortAlongCurve(points, cell);
        auto data = m_options.groupedByScan ? packGrouped(points, cell, box) : packShuffled(points, keys, box);

        std::scoped_lock lock(m_lock);
        advance((1 - ReadingShare) * double(points.size()) / double(m_points.size()));
        return make<OctreeLeaf>(cell.place, box, std::move(data), estimateSurface(keys, cell.place.size), m_scans);
    }

    static SmartPtr<OctreeLeafPointData> packGrouped(std::span<const StagedPoint> points, const Cell& cell,
                                                     const BoundingBoxTemplate<double>& box)
    {
        LeafScanInfo scans = countScans(points);
        std::vector<CompactScanPt> packed;
        packed.reserve(points.size());
        for (unsigned scan = 0; scan < scans.getNumScans(); ++scan) {
            // The points are sorted by scan, so the next scan starts at the number packed so far.
            // Each scan gets a curve order of its own.
            const auto own = points.subspan(packed.size(), scans.getNumPointsOfScanByIndex(scan));
            for (uint32_t index : evenOrder(sortAlongCurve(own, cell)))
                packed.push_back(quantize(own[index], box));
        }
        return make<OctreeLeafPointData>(std::move(packed), std::move(scans), true);
    }

    static SmartPtr<OctreeLeafPointData> packShuffled(std::span<const StagedPoint> points,
                                                      std::span<const CurveKey> keys,
                                                      const BoundingBoxTemplate<double>& box)
    {
        LeafScanInfo scans = countScans(points);
        const std::vector<uint32_t> order = evenOrder(keys);
        std::vector<CompactScanPt> packed;
        packed.reserve(points.size());
        for (uint32_t index : order)
            packed.push_back(quantize(points[index], box));

        // Lists where each scan's points lie in the shuffled array, scan by scan: scan ids 0, 0, 1
        // and the order 2, 0, 1 give 1, 2, 0. The stable sort keeps the places of a scan rising,
        // and so its points spread out.
        std::vector<uint32_t> positions;
        if (scans.getNumScans() > 1) {
            positions.resize(points.size());
            std::iota(positions.begin(), positions.end(), 0);
            std::ranges::stable_sort(positions, {}, [&](uint32_t position) { return points[order[position]].scanId; });
        }
        return make<OctreeLeafPointData>(std::move(packed), std::move(scans), false, std::move(positions));
    }

    const LegacyOctreeOptions& m_options;
    const PointProgress& m_progress;
    OctreeLeaf::ScanTable m_scans;

    // Guards the points and the box during staging, and m_done throughout.
    std::mutex m_lock;
    std::vector<StagedPoint> m_points;
    Box m_box;
    double m_done = 0;
};

} // namespace

SmartPtr<OctreeBaseNode> buildLegacyOctree(std::span<const LegacyOctreeInput> inputs,
                                           const LegacyOctreeOptions& options, const PointProgress& progress)
{
    // Ids are held in a uint16_t, so a scan with index 65536 would wrap round to 0.
    if (inputs.size() > MaxScans)
        throw PointDataError("A legacy point cloud cannot hold more than " + std::to_string(MaxScans) + " scans.");
    return Builder(options, progress).build(inputs);
}

} // namespace Yx
