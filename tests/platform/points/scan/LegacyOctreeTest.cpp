/*
 * Builds octrees from small clouds held in memory and checks, by reading points back, that
 * building, sampling, selecting, deleting and filtering neither lose nor misplace any. Most
 * expected numbers follow from one floor of 200 x 200 points, which the default options split into
 * leaves of 10,000. Leaves are passed around as plain pointers, so each case keeps the root alive
 * while it uses them.
 */
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "points/legacy/OctreeLeafSelection.h"
#include "support/MemoryCloud.h"
#include "support/ScanPoints.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Matrix = Mat4d<double>;
constexpr Rgb8 Red{255, 0, 0}, Blue{0, 0, 255};

/// 2 x 2 m at z = 0, with points a centimetre apart.
MemoryCloud floorAt(const Point& corner, Rgb8 color)
{
    return MemoryCloud().addWall(corner, {0.01, 0, 0}, {0, 0.01, 0}, 200, color);
}

SmartPtr<OctreeBaseNode> build(const MemoryCloud& cloud, const LegacyOctreeOptions& options = {})
{
    return buildLegacyOctree({{{&cloud}}}, options);
}

std::vector<OctreeLeaf*> leavesOf(OctreeBaseNode& root)
{
    CollectLeafNodesVisitor visitor;
    visitor.run(root);
    return visitor.leaves;
}

TEST(LegacyOctree, KeepsEveryPointToAMillimetreOverAKilometre)
{
    const auto cloud = MemoryCloud().addWall({-500, -500, 0}, {10.0003, 0, 0.1}, {0, 10.0007, 0.013}, 100, Red);
    auto points = pointsOf(*build(cloud));
    // Points come back in the octree's order, so they are first sorted into rows and columns. Rows
    // lie 10.0007 m apart, so the rounded y is the same for a whole row even if storage shifts a
    // point by a fraction of a millimetre.
    std::ranges::sort(points, {}, [](const auto& p) { return std::pair(std::round(p.position.y), p.position.x); });
    EXPECT_TRUE(std::ranges::equal(points, cloud.points, [](const SourcePoint& a, const SourcePoint& b) {
        return (a.position - b.position).length() < 0.001 && a.color == b.color;
    }));
}

TEST(LegacyOctree, CopesWithNoneOneAndCoincidentPoints)
{
    // Splitting cells can never part 30,000 equal points, so the build has to end without it. The
    // NaN point is dropped, which is why the size equals count and not count + 1.
    for (size_t count : {0, 1, 30'000}) {
        MemoryCloud cloud(std::vector(count, SourcePoint{{1, 2, 3}, Red}));
        cloud.points.push_back({{NAN, 0, 0}, Red});
        const auto points = pointsOf(*build(cloud));
        EXPECT_EQ(points.size(), count);
        EXPECT_TRUE(std::ranges::all_of(points, [](const auto& p) { return p.position == Point(1, 2, 3); }));
    }
}

TEST(LegacyOctree, AnyPrefixOfALeafIsAnEvenSample)
{
    const auto root = build(floorAt({}, Red));
    OctreeLeaf& leaf = *leavesOf(*root).front();
    const auto points = pointsOf(leaf);
    ASSERT_EQ(points.size(), 10'000u);
    for (int each : {5, 50, 300}) {
        std::array<int, 16> counts{};
        // The leaf spans 1 m, so each of the 4 x 4 cells is 0.25 m wide. The 0.01 lifts points on
        // a cell's border into the upper cell, however their coordinate was rounded.
        for (const SourcePoint& point : std::span(points).first(16 * each))
            ++counts[int(point.position.x * 4 + 0.01) * 4 + int(point.position.y * 4 + 0.01)];
        // If chance alone picked the 4,800 points, a cell's count would typically stray from 300
        // by about 12.
        for (int count : counts)
            EXPECT_NEAR(count, each, 4);
    }
}

TEST(LegacyOctree, DetailFallsWithTheSquareOfTheDistance)
{
    const auto root = build(floorAt({}, Red));
    const auto from = [&](double height) {
        return leavesOf(*root).front()->getLevelOfDetail({{0.5, 0.5, height}, 0.001, 0, 1});
    };
    EXPECT_EQ(from(0).fraction, 1);
    EXPECT_EQ(from(5).fraction, 1);
    EXPECT_NEAR(from(20).fraction, 0.25, 0.01); // A pixel is two points wide.
    EXPECT_NEAR(from(40).surplus, 16, 0.5);
}

TEST(LegacyOctree, SelectionsNameTheRightPointsInBothLayouts)
{
    const auto red = floorAt({}, Red), blue = floorAt({0.002, 0.002, 0}, Blue);
    const LegacyOctreeInput inputs[] = {{&red}, {&blue}};
    for (bool grouped : {true, false}) {
        const auto root = buildLegacyOctree(inputs, {.groupedByScan = grouped});
        PtSelectionOctreePC1 selection;
        selection.select(*root, [](const Point& p) { return p.x < 0.495; });
        // Below 0.495 lie the red columns 0 to 0.49 and the blue ones 0.002 to 0.492, 50 of each.
        EXPECT_EQ(selection.getNumSelected(), 2u * 50 * 200);

        for (const OctreeLeaf* leaf : selection.getLeaves()) {
            const auto data = leaf->getPointData();
            EXPECT_EQ(data->isGroupedByScan(), grouped);
            for (unsigned scan = 0; scan < data->getScanInfo().getNumScans(); ++scan) {
                const auto selected = selection.getLeafSelection(leaf)->getSelectedIndices(scan);
                std::vector indices(selected.begin(), selected.end());
                // In a grouped leaf an index counts from the start of its scan's block. Otherwise
                // the scans are mixed in one array, so the indices are first translated into its
                // order and count from 0.
                if (!grouped)
                    leaf->getIndexInfo().adaptiveIndicesFromNonAdaptive(scan, indices);
                const CompactScanPt* first =
                    data->getPoints(grouped ? data->getScanInfo().getScanStartIndexByIndex(scan) : 0);
                for (uint32_t index : indices) {
                    ASSERT_LT(first[index].getPosition(leaf->getBoundingBox()).x, 0.495);
                    ASSERT_EQ(first[index].color.b, 255 * data->getScanInfo().getScanIdByIndex(scan));
                }
            }
        }
        selection.select(*root, [](const Point&) { return false; });
        EXPECT_TRUE(selection.isEmpty());
    }
}

TEST(LegacyOctree, DeletingSparesADrawThatIsUnderWay)
{
    const auto root = build(floorAt({}, Red));
    OctreeLeaf& leaf = *leavesOf(*root).front();
    // The lock holds on to the points as they are now. The deletion takes 10 columns of 100
    // points, so the tree falls to 39,000 while the lock still counts 10,000.
    const OctreeLeafRenderLock drawing(leaf);
    leaf.deletePoints([](const Point& p) { return p.x < 0.095; });
    EXPECT_TRUE(leaf.isOutdated());
    EXPECT_EQ(pointsOf(*root).size(), 39'000u);
    EXPECT_EQ(root->getNumValidPoints(), 39'000u);
    EXPECT_EQ(drawing.getPointData().getNumValidPoints(), 10'000u);
}

TEST(LegacyOctree, FiltersPickLeavesInTheirOwnFrame)
{
    const auto root = build(floorAt({}, Red), {.maxLeafPoints = 3'000}); // 4 x 4 leaves of half a metre.
    OctGroupVisibilityFilter group;
    const auto numVisible = [&] {
        std::vector<OctreeLeaf*> leaves;
        root->collectVisibleLeaves(group, leaves);
        return leaves.size();
    };
    const auto box = [](double x, double y, double half) {
        return Matrix::scaling({half, half, half}) * Matrix::translation({x, y, 0});
    };
    EXPECT_EQ(numVisible(), 16u);

    const auto clipping = make<OctMultipleOrientedClippingBoxVisFilter>();
    group.addFilter(clipping);
    clipping->addClippingBox({box(0.7, 0.7, 0.6), true});
    EXPECT_EQ(numVisible(), 9u);
    // It reaches from 0.45 to 1.05 and hides the one leaf that it contains, 0.5 to 1, but not
    // those that it merely touches. The small box after it brings that leaf back.
    clipping->addClippingBox({box(0.75, 0.75, 0.3), false});
    EXPECT_EQ(numVisible(), 8u);
    clipping->addClippingBox({box(0.75, 0.75, 0.1), true});
    EXPECT_EQ(numVisible(), 9u);

    // A camera 5 m above (0.2, 0.2) that sees 0.8 m across.
    group.removeAllFilters();
    group.addFilter(make<OctFrustumVisibilityFilter>(ViewFrustum::orthographic(-0.4f, 0.4f, -0.4f, 0.4f, 1, 10)));
    // From the origin the floor is closer than the near plane at 1. From 5 m up the view spans
    // -0.2 to 0.6 each way and meets 2 x 2 leaves.
    EXPECT_EQ(numVisible(), 0u);
    group.setTrafoToLocal(Matrix::translation({0.2, 0.2, 5}));
    EXPECT_EQ(numVisible(), 4u);
}

} // namespace
} // namespace Yx
