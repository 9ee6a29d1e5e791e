// The line generators and the label helpers of the grid styles, without a view.

#include "model/AppInterface.h"
#include "support/ViewFixture.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3Grid.h"

#include <gmock/gmock.h>
#include <numbers>

namespace Yx3d {
namespace {

using A = _3GridAttrContainer;
using Label = _3BasicGridStyle::label_type;
using Labels = _3BasicGridStyle::LabelMap;
constexpr double Pi = std::numbers::pi;

/// A grid outside any view, whose style is at hand.
class GridLines : public ModelTest {
protected:
    GridLines() { grid->init(CreateType::New, nullptr); }

    template <class T>
    void write(const Yx::AttrDefinition<T>& key, const T& value)
    {
        grid->getGridAttrContainer()->set(key, value);
    }
    const _3BasicGridStyle::Layout& layout() const
    {
        // The member keeps a share of the layout, so the reference returned here stays good after
        // the call ends. The next call replaces it, which is why tests that go on to write
        // attributes copy the range they need first.
        m_layout = dynamicCast<_3BasicGridStyle>(grid->getGridStyle())->getLayout();
        return *m_layout;
    }
    /// The x of every segment of a range that runs along y, in index order.
    std::vector<float> positionsOf(const _3BasicGridStyle::IndexRange& range, bool x = true) const
    {
        const auto vertices = grid->getGeometry()->getVertexBuffer()->getElements<Vec3f>();
        const auto indices = grid->getGeometry()->getIndexBuffer()->getElements<uint32_t>();
        std::vector<float> found;
        // Each segment takes two indices, one per end. The step of 2 reads the first end only,
        // which is enough because both ends of a line along y have the same x.
        for (int32_t i = range.first; i < range.first + range.count; i += 2)
            found.push_back(x ? vertices[indices[size_t(i)]].x : vertices[indices[size_t(i)]].y);
        return found;
    }
    std::vector<Vec3f> segment(const _3BasicGridStyle::IndexRange& range, size_t index) const
    {
        const auto vertices = grid->getGeometry()->getVertexBuffer()->getElements<Vec3f>();
        const auto indices = grid->getGeometry()->getIndexBuffer()->getElements<uint32_t>();
        // The index counts segments, not indices: index 2 reads the entries first + 4 and first +
        // 5. Nothing checks it against the count of the range, so the caller has to stay below
        // count / 2.
        return {vertices[indices[size_t(range.first) + 2 * index]],
                vertices[indices[size_t(range.first) + 2 * index + 1]]};
    }

    SmartPtr<_3Grid> grid = make<_3Grid>();

private:
    mutable std::shared_ptr<const _3BasicGridStyle::Layout> m_layout;
};

TEST_F(GridLines, MainLinesStartAtTheFirstMultipleOfTheStep)
{
    write(A::GridXScale, {-3.5, 2.2});
    write(A::GridFlags, int(GridFlag::PrimaryX));
    // The step is 1, so the first line is -3.5 rounded up to -3, and the last is 2, the largest
    // multiple not above 2.2. The lines do not start at the border itself.
    EXPECT_THAT(positionsOf(layout().xLineRange), testing::ElementsAre(-3, -2, -1, 0, 1, 2));
    EXPECT_EQ(_3BasicGridStyle::alignedStart(3.5, 1), 4);
}

TEST_F(GridLines, TheHalfAxisTakesOverThePositivePartOfTheLineAtZero)
{
    write(A::GridXScale, {-2, 2});
    write(A::GridYScale, {-2, 2});
    write(A::GridFlags, 0x031);
    EXPECT_THAT(segment(layout().xAxisRange, 0), testing::ElementsAre(Vec3f(0, 0, 0), Vec3f(2, 0, 0)));
    // The lines lie at x = -2, -1, 0, 1, 2, so segment 2 is the one at zero. It ends at the origin
    // because the half-axis of y covers the rest, while segment 0 still runs the whole way.
    EXPECT_THAT(segment(layout().xLineRange, 2), testing::ElementsAre(Vec3f(0, -2, 0), Vec3f(0, 0, 0)));
    EXPECT_THAT(segment(layout().xLineRange, 0), testing::ElementsAre(Vec3f(-2, -2, 0), Vec3f(-2, 2, 0)));

    // Only bit 0x020 differs from the flags before. Without it there are no half-axes, and the
    // line at zero has to run from -2 to 2 itself or a gap would remain.
    write(A::GridFlags, 0x011);
    EXPECT_THAT(segment(layout().xLineRange, 2), testing::ElementsAre(Vec3f(0, -2, 0), Vec3f(0, 2, 0)));
    // With y starting at 0, nothing of the line at zero is left below the origin, so it is dropped
    // altogether rather than kept with no length.
    write(A::GridYScale, {0, 2});
    write(A::GridFlags, 0x031);
    EXPECT_THAT(positionsOf(layout().xLineRange), testing::ElementsAre(-2, -1, 1, 2));
}

TEST_F(GridLines, SubdivisionsFollowTheLengthUnit)
{
    const struct {
        int unit;
        std::vector<double> steps;
    } cases[] = {
        {0, {0.5, 0.2, 0.1}}, {2, {0.5, 0.2, 0.1}}, {3, {1 / 2.0, 1 / 6.0, 1 / 12.0}}, {5, {0.5, 1 / 6.0, 1 / 12.0}}};
    for (const auto& [unit, steps] : cases) {
        app->general().set(Yx::GeneralSettings::MainLengthUnit, unit);
        write(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::SecondaryX));
        std::vector<double> made;
        for (const auto& level : layout().xLevels)
            made.push_back(level.step);
        // The steps are compared as exact doubles, for a main step of 1: 1 / 6.0 has to come out
        // as that very value, not as a decimal near it.
        EXPECT_EQ(made, steps) << unit;
        // None at zero. Main lines are compared exactly, so a sum of fine steps that misses one by a rounding
        // error draws a fine line over it.
        const auto finest = layout().xLevels.back();
        // The range is put together from the level's own first index and count. The limit of 1e-5
        // is far below the smallest step here, 1 / 12 = 0.083, so only a line at zero itself can
        // fail.
        for (const float x : positionsOf({finest.first, finest.count}))
            EXPECT_GT(std::abs(x), 1e-5f) << x;
    }
    // The unit is a setting of the application and not of the grid, so it is put back by hand.
    app->general().set(Yx::GeneralSettings::MainLengthUnit, 0);
}

TEST_F(GridLines, TooManySegmentsMakeNoGeometryInsteadOfExhaustingMemory)
{
    // Validation lets both through: 1e10 wide at a step of 0.001 would be 2e13 lines.
    write(A::GridXScale, {-1e10, 1e10});
    write(A::GridResolution, {0.001, 0.001});
    EXPECT_EQ(grid->getGeometry(), nullptr);
    write(A::GridXScale, {-5, 5});
    write(A::GridResolution, {0.01, 1});
    EXPECT_NE(grid->getGeometry(), nullptr);

    ASSERT_TRUE(grid->switchGridStyle(distanceGridStyleName(), true));
    write(A::GridXScale, {0, 1e10});
    // A spacing of 1e9 over 1e10 makes just ten rings, so counting lines would not reveal the
    // size. The segments within a ring have to be counted as well.
    write(A::GridResolution, {1e9, Pi / 6});
    EXPECT_EQ(grid->getGeometry(), nullptr) << "one ring of radius 1e10 alone takes 1.4e10 segments";
    write(A::GridXScale, {0, 5});
    EXPECT_EQ(grid->getGeometry(), nullptr) << "the innermost ring lies one spacing out, at 1e9";
    write(A::GridResolution, {1, Pi / 6});
    EXPECT_NE(grid->getGeometry(), nullptr);
}

TEST_F(GridLines, ValuesThatAreNotFiniteGiveNoGeometry)
{
    write(A::GridXScale, {std::nan(""), INFINITY});
    EXPECT_EQ(grid->getGeometry(), nullptr);
    write(A::GridXScale, {-5, 5});
    write(A::GridResolution, {std::nan(""), 1});
    // Unlike the extent above, a step that is not a number does not end up in the attribute: it
    // reads (1, 1), and the lines can be made.
    EXPECT_EQ(grid->getGridAttrContainer()->get(A::GridResolution), SVec2d<double>(1, 1));
    EXPECT_NE(grid->getGeometry(), nullptr);
}

TEST_F(GridLines, PolarArcsAreShortAtLargeRadiiAndEndExactly)
{
    ASSERT_TRUE(grid->switchGridStyle(distanceGridStyleName(), true));
    write(A::GridXScale, {0, 100});
    write(A::GridResolution, {10, Pi / 6});
    write(A::GridFlags, int(GridFlag::PrimaryX));
    const auto rings = layout().xLineRange;
    // Ten rings: up to radius 40 in 6 degree steps (61 segments, see above), beyond in steps of 4.44 / r.
    const auto outer = segment(rings, size_t(rings.count / 2 - 1));
    // Angles run clockwise seen from above, towards negative y, hence the minus before y. At
    // radius 100 a step is 4.44 / 100 = 0.0444, so no segment of the outer ring spans more than
    // 0.05.
    EXPECT_NEAR(std::atan2(-outer[1].y, outer[1].x) - std::atan2(-outer[0].y, outer[0].x), 0, 0.05);

    write(A::GridXScale, {0, 5});
    write(A::GridYScale, {0, 1});
    write(A::GridResolution, {1, Pi / 6});
    write(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY | GridFlag::DirectionX));
    // Nine 6 degree segments and a shorter tenth that ends at 1.0, for each of the five rings.
    EXPECT_EQ(layout().xLineRange.count, 5 * 10 * 2);
    const auto last = segment(layout().xLineRange, 9);
    EXPECT_NEAR(std::atan2(-last[1].y, last[1].x), 1.0, 1e-6);
    // Between 0 and 1 lie the rays at 0 and at pi/6 = 0.524, as pi/3 = 1.047 is too far. The one
    // at 0 is the x axis, which has a range of its own.
    EXPECT_EQ(layout().yLineRange.count, 2) << "the axis is not repeated; pi/6 is the only other ray";

    write(A::GridYScale, {Pi / 4, 3 * Pi / 4});
    EXPECT_EQ(layout().xAxisRange.count, 0);
    // The multiples of pi/6 from pi/4 to 3 pi/4 are pi/3, pi/2 and 2 pi/3. The angle 0 is outside,
    // so there is no axis either.
    EXPECT_EQ(layout().yLineRange.count, 3 * 2);
}

TEST(GridLabels, ThinningKeepsWhatIsInsideAndApart)
{
    const auto labels = [](std::initializer_list<std::pair<Vec2i, uint32_t>> entries) {
        Labels map;
        for (const auto& [key, kind] : entries)
            map[key] = Label{{}, "1", kind};
        return map;
    };
    Labels three = labels({{{300, 400}, 1}, {{400, 300}, 1}, {{500, 0}, 1}});
    // All three keys are 500 pixels from the origin, as 300 and 400 give 500 in either order. An
    // ordering of the map by length alone would take them for one key.
    EXPECT_EQ(three.size(), 3u);

    Labels edges = labels({{{-5, 200}, 1}, {{320, 10}, 1}, {{10, 240}, 1}, {{0, 0}, 1}, {{319, 239}, 1}});
    // The helpers return how many labels they removed, not how many are left. Width and height are
    // exclusive: x = 320 and y = 240 are outside, while (319, 239) is the last pixel inside.
    EXPECT_EQ(_3BasicGridStyle::clipLabels(edges, 320, 240), 3u);
    EXPECT_TRUE(edges.contains({0, 0}) && edges.contains({319, 239}));

    Labels row = labels({{{100, 50}, 1}, {{130, 50}, 1}, {{160, 50}, 1}});
    // The neighbours are 30 apart and the two ends 60. Taking out the middle one, which is too
    // near to both, settles it with one removal; taking an end would need a second.
    EXPECT_EQ(_3BasicGridStyle::consolidateLabels(row, 40), 1u);
    EXPECT_FALSE(row.contains({130, 50}));
    Labels pair = labels({{{100, 50}, 1}, {{139, 50}, 1}});
    EXPECT_EQ(_3BasicGridStyle::consolidateLabels(pair, 40), 1u);
    // At 39 pixels, one less than asked for, each of the two has one neighbour. The tie goes
    // against the first in the map, so the later one stays.
    EXPECT_TRUE(pair.contains({139, 50}));

    Labels kinds = labels({{{1, 1}, 1}, {{2, 2}, 2}, {{3, 3}, 3}});
    // The kind is a set of bits and the second argument a mask: a label stays if they share a bit.
    // Mask 1 keeps kinds 1 and 3 and removes 2; mask 0 shares nothing with either and empties the
    // map.
    EXPECT_EQ(_3BasicGridStyle::filterLabels(kinds, 1), 1u);
    EXPECT_FALSE(kinds.contains({2, 2}));
    EXPECT_EQ(_3BasicGridStyle::filterLabels(kinds, 3), 0u);
    EXPECT_EQ(_3BasicGridStyle::filterLabels(kinds, 0), 2u);
}

TEST(GridLabels, GeometricHelpers)
{
    using P = SVec2d<float>;
    // The result is where the segment crosses the plane z = 0: from z = 1 to z = -1 that is
    // halfway, at (2, 2). A segment parallel to the plane has no such point and gives infinity.
    EXPECT_EQ(_3BasicGridStyle::projectXY0({1, 2, 1}, {3, 2, -1}), P(2, 2));
    EXPECT_TRUE(std::isinf(_3BasicGridStyle::projectXY0({1, 2, 1}, {3, 2, 1}).x));
    EXPECT_EQ(_3BasicGridStyle::interpolateY(1, {0, 0}, {2, 4}), 2);
    EXPECT_EQ(_3BasicGridStyle::interpolateY(1, {1, 0}, {1, 4}), 2) << "a vertical edge gives its middle";
    EXPECT_TRUE(_3BasicGridStyle::angleX45({0, 0}, {2, 1}));
    EXPECT_FALSE(_3BasicGridStyle::angleX45({0, 0}, {1, 2}));
    EXPECT_TRUE(_3BasicGridStyle::angleY45({0, 0}, {1, 2}));

    const auto hull = _3BasicGridStyle::convexHull({{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}});
    // The point inside, (1, 1), and the one in the middle of an edge, (1, 0), are both left out.
    // The corners come counter-clockwise from (0, 0). Points on one line enclose nothing and give
    // an empty hull.
    EXPECT_THAT(hull, testing::ElementsAre(P(0, 0), P(2, 0), P(2, 2), P(0, 2)));
    EXPECT_TRUE(_3BasicGridStyle::convexHull({{0, 0}, {1, 1}, {2, 2}}).empty());
}

} // namespace
} // namespace Yx3d
