/*
 * Builds octrees from made-up clouds and compares their records, points, colours and selections
 * with what was put in. Walk goes through the raw records from the root down and works out where
 * each leaf lies, while pointsOf uses the octree's own reading, so the two check each other. The
 * numbered cloud stores each point's index in its colour, which lets points be matched in whatever
 * order they come. Hidden nodes are left out by both ways of reading.
 */
#include "points/PtSelectionOctree.h"
#include "support/MemoryCloud.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace Yx {
namespace {

using Point = Vec3d<double>;

// A leaf as Walk found it: the middle of its finest cell, the edge of its own cell and a pointer
// into the octree's records, valid only as long as those are.
struct Leaf {
    Point position;
    double edge;
    const pc2_OctreeNode* node;
    bool selected;
};

/// Reads the records as a pass does, and shares no code with the builder.
class Walk {
public:
    std::vector<Leaf> leaves;

    explicit Walk(ChunkedOctree& octree, const SelectionTree& selection = nullptr) : m_tree(octree.records())
    {
        // All chunks have to be loaded first, since visit() follows the records down to the finest
        // level.
        loadCompletely(octree);
        visit(*m_tree.rootNode, m_tree.depth, {}, nullptr, &rootOf(selection));
    }

private:
    static Point step(unsigned octant, unsigned level)
    {
        // Bits 0, 1 and 2 of the octant stand for x, y and z, and a child's edge is half of its
        // parent's, counted in finest cells. Octant 5 at level 3 gives (1, 0, 1) * 4 = (4, 0, 4).
        return Point(octant & 1, octant >> 1 & 1, octant >> 2) * (1 << (level - 1));
    }

    void visit(const pc2_OctreeNode& node, unsigned level, Point corner, const pc2_ChunkTableEntry* chunk,
               const selection_tree_node* selection)
    {
        if (node.isHidden())
            return;
        if (level == m_tree.chunkLevel) {
            // The position of the node among those of the chunk level tells which chunk holds
            // everything below it.
            chunk = &m_tree.chunkTable[m_tree.chunkOfNode[&node - m_tree.topLevels[0]]];
            EXPECT_EQ(chunk->loadedLevel, 0);
        }
        if (node.isLeaf())
            return addLeaf(node, level, corner, selection->isSelected());
        // Below the chunk level the nodes come from the chunk, above it from the shared top
        // levels, whose index 0 is the chunk level itself. With a chunk level of 5, the children
        // of a node at level 7 are in topLevels[1] and those of one at level 5 in the chunk's
        // levels[4].
        const pc2_OctreeNode* finer =
            chunk ? chunk->levels[level - 1].load() : m_tree.topLevels[level - 1 - m_tree.chunkLevel];
        // Only existing children are stored, one after the other, so the index moves on only for a
        // set bit. A mask with bits 0, 2 and 5 puts octant 5 at firstChild + 2.
        for (unsigned octant = 0, index = node.firstChild; octant < 8; ++octant) {
            if (node.childMask >> octant & 1)
                visit(finer[index++], level - 1, corner + step(octant, level), chunk, selection->child(octant));
        }
    }

    void addLeaf(const pc2_OctreeNode& node, unsigned level, Point corner, bool selected)
    {
        const Point half(0.5, 0.5, 0.5);
        Point unit = corner;
        // A leaf may end above level 0. Its path then names the octant at each remaining level,
        // and following it leads to a single finest cell.
        for (unsigned l = level; l > 0; --l)
            unit += step(node.pathOctant(l), l);
        leaves.push_back({m_tree.origin + (unit + half) * m_tree.scale, m_tree.scale * (1 << level), &node, selected});
    }

    const pc2_Octree& m_tree;
};

// The largest error along one axis, as positions are rounded for each axis by itself.
double farthestAxis(const Point& offset)
{
    return std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)});
}

std::vector<SourcePoint> pointsOf(const ChunkedOctree& octree)
{
    std::vector<SourcePoint> points;
    octree.readPoints([&](auto batch) { points.insert(points.end(), batch.begin(), batch.end()); });
    return points;
}

size_t numberIn(Rgb8 color)
{
    // Undoes the packing in numberedCloud(): 50'000 is stored as red 80 and green 195, and 80 +
    // 195 * 256 gives it back.
    return color.r | color.g << 8 | color.b << 16;
}

/// A kilometre of map with a dense spot in it. Each point's colour is its number.
MemoryCloud numberedCloud()
{
    MemoryCloud cloud;
    // The fixed seed gives the same cloud on each run.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit;
    for (unsigned i = 0; i < 60'000; ++i) {
        // Odd points spread over 1000 along each axis, even ones crowd into the first 5.
        const Point offset = Point{unit(random), unit(random), unit(random)} * (i % 2 ? 1000 : 5);
        cloud.points.push_back(
            {Point(512'000, 5'400'000, 200) + offset, {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)}});
    }
    return cloud;
}

MemoryCloud floorOf(int count, double spacing)
{
    return MemoryCloud().addWall({0, 0, 0}, {spacing, 0, 0}, {0, spacing, 0}, count, {9, 9, 9});
}

struct BothLeafKinds : testing::TestWithParam<LeafKind> {};
INSTANTIATE_TEST_SUITE_P(Octree, BothLeafKinds, testing::Values(LeafKind::Solid, LeafKind::OctantPath));

TEST_P(BothLeafKinds, EveryPointIsFoundAgainToHalfAMillimetre)
{
    const MemoryCloud cloud = numberedCloud();
    const auto points = pointsOf(*cloud.octree({.leaves = GetParam(), .bucketPoints = 5000}));
    std::set<size_t> numbers;
    for (const SourcePoint& point : points) {
        numbers.insert(numberIn(point.color));
        // Half a millimetre of rounding, with a little room for floating-point error. A colour
        // that was never given out makes at() throw.
        ASSERT_LE(farthestAxis(point.position - cloud.points.at(numberIn(point.color)).position), 0.000501);
    }
    EXPECT_EQ(points.size(), cloud.points.size());
    // As many different numbers as points means that none was lost and none came twice.
    EXPECT_EQ(numbers.size(), cloud.points.size());
}

TEST_P(BothLeafKinds, DegenerateCloudsKeepTheirPoints)
{
    const SourcePoint one{{1, -2, 5.4e6}, {1, 2, 3}};
    const SourcePoint bad{{0, NAN, 0}}, infinite{{INFINITY, 0, 0}};
    // Points with a coordinate that is not finite are dropped. The 50'000 equal points can never
    // be separated by splitting and must still all be counted.
    const std::pair<MemoryCloud, size_t> cases[] = {{MemoryCloud(), 0},
                                                    {MemoryCloud({bad}), 0},
                                                    {MemoryCloud({bad, one, infinite}), 1},
                                                    {std::vector(50'000, one), 50'000},
                                                    {floorOf(100, 0.01), 10'000}};
    for (const auto& [cloud, count] : cases) {
        SCOPED_TRACE(count);
        const auto octree = cloud.octree({.leaves = GetParam()});
        size_t inLeaves = 0;
        // The loop keeps the temporary Walk alive, since leaves is a member of it.
        for (const Leaf& leaf : Walk(*octree).leaves) {
            inLeaves += leaf.node->pointCount();
            EXPECT_LT(octree->bounds().squaredDistance(leaf.position), 1e-12);
        }
        EXPECT_EQ(inLeaves, count);
        EXPECT_EQ(pointsOf(*octree).size(), count);
        EXPECT_EQ(octree->bounds().isEmpty(), count == 0);
    }
}

TEST(Octree, OctantPathsLeadToThePoints)
{
    const MemoryCloud cloud = numberedCloud();
    const auto octree = cloud.octree({.leaves = LeafKind::OctantPath});
    const Walk walk(*octree);
    // In this kind of tree each point has a leaf to itself, which is why a leaf's colour can name
    // its point.
    ASSERT_EQ(walk.leaves.size(), cloud.points.size());
    for (const Leaf& leaf : walk.leaves)
        ASSERT_LE(farthestAxis(leaf.position - cloud.points.at(numberIn(leaf.node->color)).position), 0.000501);
}

TEST(Octree, SolidLeavesCloseEachSurfaceAtItsOwnSpacingAndStrayPointsStaySmall)
{
    MemoryCloud cloud = floorOf(256, 0.004);
    // The coarse wall is four times as widely spaced and lies at z = 2, with the stray point far
    // above it at z = 9. The height alone then tells the three apart.
    cloud.addWall({0, 0, 2}, {0.016, 0, 0}, {0, 0.016, 0}, 128, {}).points.push_back({{3, 3, 9}});
    const auto octree = cloud.octree();

    double fineArea = 0, coarseArea = 0;
    for (const Leaf& leaf : Walk(*octree).leaves) {
        const bool isFine = leaf.position.z<1, isStray = leaf.position.z> 8;
        // A leaf may be up to about twice the spacing wide: 0.008 on the fine floor and 0.032
        // elsewhere, the stray point included.
        ASSERT_LE(leaf.edge, (isFine ? 0.004 : 0.016) * 2.01);
        if (!isStray)
            (isFine ? fineArea : coarseArea) += leaf.edge * leaf.edge;
    }
    // The squares of the leaves add up to the floor's own area, 256 * 0.004 = 1.024 along each
    // side. Gaps would make the sum smaller and overlaps larger.
    EXPECT_NEAR(fineArea, 1.024 * 1.024, 0.01);
    EXPECT_NEAR(coarseArea, 2.048 * 2.048, 0.04);
}

TEST(Octree, AnInnerNodeHasTheMeanColourOfItsPoints)
{
    MemoryCloud cloud;
    cloud.addWall({0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, 40, {200, 0, 10});
    cloud.addWall({0, 0, 1}, {0.01, 0, 0}, {0, 0.01, 0}, 80, {0, 100, 10});
    // The walls have 1600 and 6400 points, so they weigh one to four: red is 200 / 5 = 40 and
    // green 100 * 4 / 5 = 80.
    EXPECT_EQ(cloud.octree()->records().rootNode->color, (Rgb8{40, 80, 10}));

    cloud.colored = false;
    const auto tinted = pointsOf(*cloud.octree());
    EXPECT_LT(tinted.front().color.r + 100, tinted.back().color.r);
}

TEST(Octree, ColourGainsReachEveryLevelLoadedBeforeMeanwhileOrAfterAndComeOffAgain)
{
    const auto octree = MemoryCloud().addWall({0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, 300, {100, 100, 100}).octree();
    // Every other chunk gets one more level, so the gains meet chunks in different states of
    // loading.
    for (size_t chunk = 0; chunk < octree->chunkCount(); chunk += 2)
        octree->loadNextLevel(chunk);
    const auto colorsOfLeaves = [&] {
        std::set<std::tuple<int, int, int>> colors;
        for (const Leaf& leaf : Walk(*octree).leaves)
            colors.emplace(leaf.node->color.r, leaf.node->color.g, leaf.node->color.b);
        return colors;
    };
    {
        // As a pass reads the colours while they change.
        std::atomic<bool> done = false;
        std::jthread pass([&] {
            // Both gains leave green at 1, so it must read 100 at each moment, even between the
            // two calls.
            while (!done)
                EXPECT_EQ(octree->records().rootNode->currentColor().g, 100);
        });
        std::jthread loader([&] { loadCompletely(*octree); });
        octree->setColorGains({0.5f, 1, 2});
        octree->setColorGains({0.5f, 1, 2.5f});
        // The loader is waited for before done is set, so the pass goes on reading during the
        // whole loading.
        loader.join();
        done = true;
    }
    // Gains apply to the original colours and do not add up: blue is 100 * 2.5 = 250, and red is
    // 50 rather than 25.
    EXPECT_EQ(octree->records().rootNode->color, (Rgb8{50, 100, 250}));
    EXPECT_EQ(colorsOfLeaves(), (std::set{std::tuple(50, 100, 250)}));

    octree->setColorGains({1, 1, 1});
    EXPECT_EQ(colorsOfLeaves(), (std::set{std::tuple(100, 100, 100)}));
}

TEST(Octree, CellsHoldAllPointsAndSetAStrayOneApart)
{
    MemoryCloud cloud = floorOf(300, 0.01);
    cloud.points.push_back({{40, 40, 40}});
    const auto octree = cloud.octree();
    for (size_t limit : {size_t(4), SIZE_MAX}) {
        const auto cells = octree->cells(limit);
        EXPECT_LE(cells.size(), limit);
        uint64_t total = 0;
        for (const OctreeCell& cell : cells)
            total += cell.pointCount;
        EXPECT_EQ(total, cloud.points.size());
        // The stray point has the last cell to itself, even when only four cells are allowed.
        EXPECT_EQ(cells.back().pointCount, 1u);
        EXPECT_TRUE(cells.back().box.contains({40, 40, 40}));
    }
}

TEST_P(BothLeafKinds, ASelectionMirrorsTheTreeAndHidesExactlyItsPoints)
{
    const auto inDisc = [](const Point& p) { return (p - Point(1.003, 1, 0)).length() < 0.7; };
    const auto octree = floorOf(300, 0.01).octree({.leaves = GetParam()});
    const SelectionTree disc = selectPoints(*octree, {inDisc});
    ASSERT_TRUE(disc);

    // Hidden before the levels are loaded, then changed while they are.
    octree->setHidden(disc);
    const auto outside = Walk(*octree).leaves;
    EXPECT_TRUE(std::ranges::none_of(outside, inDisc, &Leaf::position));
    // The disc lies wholly on the floor, which has 10'000 points per unit of area. About 15'394
    // are hidden and 74'606 remain, with some room for points at the rim.
    EXPECT_NEAR(pointsOf(*octree).size(), 90'000 - 0.49 * std::numbers::pi * 10'000, 200);
    octree->setHidden(selectPoints(*octree, {[](const Point&) { return true; }}));
    EXPECT_TRUE(Walk(*octree).leaves.empty());
    octree->setHidden(nullptr);

    size_t unselected = 0;
    for (const Leaf& leaf : Walk(*octree, disc).leaves) {
        // Without the exact option a leaf is selected as a whole by its middle point, so the
        // region asked at that point must agree.
        ASSERT_EQ(leaf.selected, inDisc(leaf.position));
        unselected += !leaf.selected;
    }
    EXPECT_EQ(unselected, outside.size());
}

TEST(Octree, ASelectionIsKeptPerDataBaseAndClassifiedCellsAreNotRead)
{
    const auto dataBase = make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Project, floorOf(100, 0.01).octree());
    std::atomic<int> asked = 0;
    // The second function answers for whole boxes. As it calls each one inside, no single point
    // has to be asked and the counter stays at 0.
    const SelectionRegion everything{[&](const Point&) { return ++asked; },
                                     [](const auto&) { return SelectionRegion::Overlap::Inside; }};

    PtSelectionOctree selection;
    selection.select(*dataBase, everything);
    const SelectionTree first = selection.getPC2Selection().getSelectionByDatabase(dataBase);
    // A selection of everything is just a selected root without children.
    ASSERT_TRUE(first && first->isSelected() && first->childMask == 0);
    EXPECT_EQ(asked, 0);

    selection.select(*dataBase, everything);
    EXPECT_NE(selection.getPC2Selection().getSelectionByDatabase(dataBase), first);
    selection.select(*dataBase, {[](const Point&) { return false; }});
    // A region without points empties the selection, so select() replaces what was there instead
    // of adding to it.
    EXPECT_TRUE(selection.isEmpty());
}

} // namespace
} // namespace Yx
