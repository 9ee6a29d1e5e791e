/*
 * Hides points of an octree by shares of deleted points and checks which points a reading still
 * gives. Each test reads the whole cloud once before anything is hidden, filters that copy with a
 * region and compares its census with that of a fresh reading. Shares belong to an owner number in
 * a data base, and a point shows only while no share hides it. Chunked octrees take a share as a
 * selection tree, legacy ones as a list of positions.
 */
#include "points/PtSelectionOctree.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "support/MemoryCloud.h"
#include "support/ScanPoints.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Region = std::function<bool(const Point&)>;

// Lays count by count points, so 300 at a spacing of 0.01 give 90'000 points on a square with an
// edge of about 3.
MemoryCloud floorOf(int count, double spacing)
{
    return MemoryCloud().addWall({0, 0, 0}, {spacing, 0, 0}, {0, spacing, 0}, count, {9, 9, 9});
}

/// Count and an order-independent sum, which tell two clouds apart.
struct Census {
    size_t count = 0;
    double sum = 0;

    void add(const Point& p)
    {
        ++count;
        // A weight of its own for each axis tells swapped coordinates apart: (1, 2, 0) adds 5.7
        // and (2, 1, 0) adds 4.5.
        sum += p.x * 1.1 + p.y * 2.3 + p.z * 3.7;
    }
    bool operator==(const Census& other) const
    {
        // Sums added in another order round differently, so they are compared relative to their
        // size. The lower limit of 1 keeps the tolerance from vanishing for sums near zero, as
        // that of an empty census.
        return count == other.count && std::abs(sum - other.sum) < 1e-6 * std::max(1.0, std::abs(sum));
    }
};

// GoogleTest prints a failed comparison through this.
std::ostream& operator<<(std::ostream& out, const Census& census)
{
    return out << census.count << " points, sum " << census.sum;
}

Census censusOf(const std::vector<SourcePoint>& points, const Region& keep = {})
{
    Census census;
    for (const SourcePoint& point : points) {
        // An empty region keeps every point. It is tested first, because calling an empty
        // std::function throws.
        if (!keep || keep(point.position))
            census.add(point.position);
    }
    return census;
}

std::vector<SourcePoint> pointsOf(const ChunkedOctree& octree)
{
    std::vector<SourcePoint> points;
    // The points are copied out, so a result stays as it was when other points are hidden later.
    octree.readPoints([&](auto batch) { points.insert(points.end(), batch.begin(), batch.end()); });
    return points;
}

// The disc reaches from x = 0.303 to 1.703 and so overlaps the other region, while each also has
// points of its own. The limit at 1.0005 runs between the columns at 1.00 and 1.01.
const Region InDisc = [](const Point& p) { return (p - Point(1.003, 1, 0)).length() < 0.7; };
const Region LeftOfOne = [](const Point& p) { return p.x < 1.0005; };
/// Owners of shares, for the two regions.
constexpr ScanPointOctDataBase::ShareOwner DiscOwner = 1001, LeftOwner = 1002;

DeletedPoints chunkedShare(const ChunkedOctree& octree, const Region& region)
{
    // The last argument asks for a decision on each point within a solid leaf instead of one for
    // the whole leaf.
    return {selectPoints(octree, {region}, true), {}};
}

TEST(Deletion, AnExactTreeDeletesTheVolumesPointsWithinSolidLeavesToo)
{
    const auto octree = floorOf(300, 0.01).octree();
    // With other leaves the test would say nothing about points within solid ones.
    ASSERT_TRUE(octree->records().solidLeaves);
    const auto dataBase = make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Scan, octree);
    const std::vector<SourcePoint> original = pointsOf(*octree);
    // The region is captured by value, so the returned function does not depend on the argument.
    const auto outside = [](const Region& region) { return [region](const Point& p) { return !region(p); }; };

    dataBase->setDeletedShare(DiscOwner, chunkedShare(*octree, InDisc));
    EXPECT_EQ(censusOf(pointsOf(*octree)), censusOf(original, outside(InDisc)));

    // A leaf that only its middle point puts in the disc or outside of it would make this differ.
    const SelectionTree loose = selectPoints(*octree, {InDisc});
    octree->setHidden(loose);
    EXPECT_NE(censusOf(pointsOf(*octree)), censusOf(original, outside(InDisc)));
    // Setting the share of the same owner again also replaces the loose selection that was put on
    // the octree directly.
    dataBase->setDeletedShare(DiscOwner, chunkedShare(*octree, InDisc));
    EXPECT_EQ(censusOf(pointsOf(*octree)), censusOf(original, outside(InDisc)));
}

TEST(Deletion, UndoingOneOfTwoSharesBringsBackOnlyWhatTheOtherDoesNotHide)
{
    const auto octree = floorOf(300, 0.01).octree();
    const auto dataBase = make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Scan, octree);
    // Both data bases work on one octree and one set of shares: the share set through this one is
    // removed through the other below.
    const auto shared = dataBase->shareOctree(ScanPointOctDataBase::Kind::Project);
    const std::vector<SourcePoint> original = pointsOf(*octree);

    dataBase->setDeletedShare(DiscOwner, chunkedShare(*octree, InDisc));
    shared->setDeletedShare(LeftOwner, chunkedShare(*octree, LeftOfOne));
    const auto neither = [](const Point& p) { return !InDisc(p) && !LeftOfOne(p); };
    EXPECT_EQ(censusOf(pointsOf(*octree)), censusOf(original, neither));

    const uint64_t revision = dataBase->getDeletionRevision();
    dataBase->removeDeletedShare(LeftOwner);
    // The removal went through the other data base, yet the revision seen here rises too.
    EXPECT_GT(shared->getDeletionRevision(), revision);
    EXPECT_EQ(censusOf(pointsOf(*octree)), censusOf(original, [](const Point& p) { return !InDisc(p); }));
    dataBase->removeDeletedShare(DiscOwner);
    EXPECT_EQ(censusOf(pointsOf(*octree)), censusOf(original));
    // With the last share gone there is no selection left at all, not one that selects nothing.
    EXPECT_EQ(octree->hidden(), nullptr);
}

TEST(Deletion, TreesCombineWithoutReadingPoints)
{
    const auto octree = floorOf(200, 0.01).octree();
    const std::vector<SourcePoint> original = pointsOf(*octree);
    const SelectionTree disc = selectPoints(*octree, {InDisc}, true), left = selectPoints(*octree, {LeftOfOne}, true);
    const auto shown = [&](const SelectionTree& hidden) {
        octree->setHidden(hidden);
        return censusOf(pointsOf(*octree));
    };
    const auto keep = [&](const Region& region) { return censusOf(original, region); };

    using enum SelectionOperation;
    // The combined tree is what is hidden, so each expectation is its complement. Subtract hides
    // the disc without the left part, which leaves the points outside the disc or in the left
    // part.
    EXPECT_EQ(shown(combineSelections(disc, left, Unite)), keep([](auto& p) { return !InDisc(p) && !LeftOfOne(p); }));
    EXPECT_EQ(shown(combineSelections(disc, left, Intersect)),
              keep([](auto& p) { return !InDisc(p) || !LeftOfOne(p); }));
    EXPECT_EQ(shown(combineSelections(disc, left, Subtract)), keep([](auto& p) { return !InDisc(p) || LeftOfOne(p); }));
    // The complement, and the complement of that.
    const SelectionTree rest = combineSelections(allSelected(), disc, Subtract);
    EXPECT_EQ(shown(rest), keep(InDisc));
    EXPECT_EQ(shown(combineSelections(allSelected(), rest, Subtract)), keep([](auto& p) { return !InDisc(p); }));
    // A union that covers everything collapses to the tree of allSelected(), and a difference with
    // nothing left collapses to null.
    EXPECT_EQ(combineSelections(rest, disc, Unite), allSelected());
    EXPECT_EQ(combineSelections(disc, disc, Subtract), nullptr);
}

TEST(Deletion, ALegacyOctreeGetsItsPointsBackExactly)
{
    const MemoryCloud cloud = floorOf(200, 0.01);
    const auto dataBase = make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Scan,
                                                     buildLegacyOctree(std::array{LegacyOctreeInput{&cloud, {}}}));
    OctreeBaseNode& root = *dataBase->getRootNode();
    const std::vector<SourcePoint> original = pointsOf(root);
    const auto share = [&](const Region& region) {
        PtSelectionOctreePC1 selection;
        selection.select(root, region, true);
        return DeletedPoints{nullptr, selection.getSelectedPositions()};
    };

    dataBase->setDeletedShare(DiscOwner, share(InDisc));
    // This share is selected while the disc is already deleted. It must still cover the points in
    // both regions, as they have to stay hidden once the disc's share is removed.
    dataBase->setDeletedShare(LeftOwner, share(LeftOfOne));
    EXPECT_EQ(censusOf(pointsOf(root)), censusOf(original, [](auto& p) { return !InDisc(p) && !LeftOfOne(p); }));
    dataBase->removeDeletedShare(DiscOwner);
    EXPECT_EQ(censusOf(pointsOf(root)), censusOf(original, [](auto& p) { return !LeftOfOne(p); }));
    dataBase->removeDeletedShare(LeftOwner);
    EXPECT_EQ(censusOf(pointsOf(root)), censusOf(original));
    EXPECT_EQ(root.getNumValidPoints(), original.size());
}

} // namespace
} // namespace Yx
