/*
 * Checks boxes, view frustums, polar coordinates, the matrix stack, turned boxes and polygon
 * cutting against values worked out by hand. The tests share no state, so they can run in any
 * order. The ear cutting tests cut an outline and pass the index triples to areaFacingUp, which
 * sums the covered area and rejects triangles that face down. Matrix products apply their left
 * factor first, and the expected centres and translations depend on that.
 */
#include "geometry/Box.h"
#include "geometry/EarCutTriangulation.h"
#include "geometry/Mat4dfStack.h"
#include "geometry/OOBBox.h"
#include "geometry/Polar3d.h"
#include "geometry/ViewFrustum.h"

#include <gtest/gtest.h>

#include <random>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Polygon = std::vector<Point>;
constexpr float Pi = std::numbers::pi_v<float>;

// The tolerance bounds the length of the difference, not each coordinate. A NaN in either vector
// makes the comparison false and so counts as a failure.
testing::AssertionResult near(const Vec3f& a, const Vec3f& b, float tolerance = 1e-4f)
{
    if ((a - b).length() <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << a.x << ' ' << a.y << ' ' << a.z;
}

TEST(Box, AnEmptyBoxStaysEmptyAndAddsNothing)
{
    Box empty, unit({0, 0, 0}, {1, 1, 1});
    // An empty box has no middle to widen about, so asking for a minimal edge must not give it a
    // size.
    empty.setMinimalEdgeLength(1);
    EXPECT_TRUE(empty.transform(Mat4f::rotation({0, 0, 1}, 1)).isEmpty());
    EXPECT_TRUE(Box(BoundingBoxTemplate<double>()).isEmpty());
    unit.add(empty);
    EXPECT_EQ(unit, Box({0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(unit.intersects(empty));
}

TEST(Box, GrowsWhenTurnedOrTooThin)
{
    Box flat({0, 0, 2}, {1, 1, 2});
    // A unit square turned by 45 degrees spans its diagonal, the root of 2, along x and y, while
    // its height stays 0.
    EXPECT_TRUE(near(flat.transform(Mat4f::rotation({0, 0, 1}, Pi / 4)).getSize(), {1.41421f, 1.41421f, 0}));
    // Only z is thinner than 0.5, so it grows by 0.25 each way about 2; the edges of length 1
    // stay.
    flat.setMinimalEdgeLength(0.5f);
    EXPECT_EQ(flat, Box({0, 0, 1.75f}, {1, 1, 2.25f}));
}

TEST(Box, IsMetByALineBeyondItsTwoPoints)
{
    const Box box({4, -1, -1}, {6, 1, 1});
    Vec3f hit;
    // The two points only fix the line, which goes on past them. It meets the face x = 4 at y = 4
    // * 0.125 = 0.5. With a slope of 0.3 it is at y = 1.2 there, above the box, and misses.
    ASSERT_TRUE(box.boxLineIntersection({0, 0, 0}, {1, 0.125f, 0}, hit));
    EXPECT_TRUE(near(hit, {4, 0.5f, 0}));
    EXPECT_FALSE(box.boxLineIntersection({0, 0, 0}, {1, 0.3f, 0}, hit));
    EXPECT_FALSE(box.boxLineIntersection({0, 0, 2}, {1, 0, 2}, hit));
}

TEST(ViewFrustum, TellsWhichPlanesCutABox)
{
    // At distance 1 the half width is 1, so at z = -10 the sides lie at 10. A box from x = 9 to 11
    // straddles the right plane, and one from y = 11 to 12 lies wholly beyond the top plane.
    const auto frustum = ViewFrustum::perspective(-1, 1, -1, 1, 1, 100);
    const auto& planes = frustum.getFrustPlanes();
    unsigned cutting = 0;
    EXPECT_TRUE(Box({9, 0, -10}, {11, 1, -10}).boxFrustumIntersection(planes, 0x3F, cutting));
    EXPECT_EQ(cutting, 1u << ViewFrustum::Right);
    const Box above({0, 11, -10}, {1, 12, -10});
    EXPECT_FALSE(above.boxFrustumIntersection(planes, 0x3F, cutting));
    // The mask picks the planes to test. Without the bit of the top plane nothing rules this box
    // out.
    EXPECT_TRUE(above.boxFrustumIntersection(planes, ~(1u << ViewFrustum::Top), cutting));
}

TEST(ViewFrustum, HoldsTheSamePointsInAnotherFrame)
{
    auto frustum = ViewFrustum::perspective(-1, 1, -1, 1, 1, 100);
    frustum.setFarDist(50);
    EXPECT_TRUE(near(frustum.corners[4], {50, 50, -50}));
    EXPECT_FLOAT_EQ(frustum.getNearDist(), 1);

    // The negative factor mirrors the frame and the three factors differ, so this catches planes
    // that end up facing outwards or leaning wrongly after the transform.
    const Mat4f move = Mat4f::scaling({-2, 1, 3}) * Mat4f::rotation({1, 2, 3}, 1) * Mat4f::translation({500, 0, 9});
    frustum.transform(move);
    // The points lie just either side of the planes: depth 1.1 against 0.9 at the near plane, 9.9
    // against 10.1 at the sides ten units away, and 49 against 51 at the far plane, now at 50.
    for (Vec3f inside : {Vec3f(0, 0, -1.1f), Vec3f(9.9f, -9.9f, -10), Vec3f(0, 0, -49)})
        EXPECT_TRUE(frustum.isInFrustum(move.transformPoint(inside)));
    for (Vec3f outside : {Vec3f(0, 0, -0.9f), Vec3f(-10.1f, 0, -10), Vec3f(0, -10.1f, -10), Vec3f(0, 0, -51)})
        EXPECT_FALSE(frustum.isInFrustum(move.transformPoint(outside)));
}

TEST(Polar3d, MeasuresFromXAndZ)
{
    const auto polar = [](Vec3f v) {
        const auto p = Polar3d<float>::fromCartesian(v);
        return Vec3f(p.r, p.phi, p.theta);
    };
    EXPECT_TRUE(near(polar({0, -2, 0}), {2, 1.5f * Pi, Pi / 2}));
    // A plain arctangent of y and x would give phi = pi / 2 for this tiny y. So close to the z
    // axis phi has to be 0, and close to the origin both angles.
    EXPECT_TRUE(near(polar({0, 1e-7f, -3}), {3, 0, Pi}));
    EXPECT_TRUE(near(polar({0, 1e-6f, 0}), {0, 0, 0}));
    EXPECT_TRUE(near(Polar3d<float>::fromCartesian({-1, 2, -3}).toCartesian(), {-1, 2, -3}));
}

TEST(Mat4dfStack, CountsFromTheTopAndEndsInTheIdentity)
{
    Mat4dfStack stack;
    stack.pop();
    EXPECT_TRUE(stack.top().isIdentity());
    stack.push(Mat4f::scaling({2, 2, 2}));
    // The local matrix applies before the one below it, so the shift by 1 is scaled by 2 and ends
    // at x = 2.
    stack.pushLocal(Mat4f::translation({1, 0, 0}));
    EXPECT_EQ(stack.top().getTranslation(), Vec3f(2, 0, 0));
    EXPECT_EQ(stack.peek(stack.size() - 1), Mat4f::scaling({2, 2, 2}));
}

TEST(OOBBox, FindsATurnedBoxAgain)
{
    const Mat4f pose = Mat4f::rotation({1, 2, 3}, 0.7f) * Mat4f::translation({10, 20, 30});
    // Besides a box with three different edges there are ties, a flat square, a segment and a
    // single point. Extents are full edge lengths, longest first.
    for (Vec3f size : {Vec3f(4, 2, 1), Vec3f(3, 3, 0), Vec3f(5, 1, 1), Vec3f(2, 0, 0), Vec3f(0, 0, 0)}) {
        // This ninth point pulls the mean off the middle, by 0.4 / 9 = 0.044 along the edge of
        // length 4. That exceeds the tolerance, so the centre has to come from the extremes.
        std::vector<Vec3f> points{pose.transformPoint(size * 0.1f)};
        for (int i = 0; i < Box::NumCorners; ++i)
            points.push_back(pose.transformPoint(Box(size * -0.5f, size * 0.5f).getCorner(i)));
        OOBBox box;
        box.findOBB(points);
        EXPECT_TRUE(near(box.extents, size, 0.01f));
        EXPECT_TRUE(near(box.center, {10, 20, 30}, 0.01f));
    }
}

/// The area of the triangles, which must all face +z.
double areaFacingUp(const Polygon& points, const EarCutTriangulation& cut)
{
    double sum = 0;
    const auto& indices = cut.getIndices();
    for (size_t i = 0; i < indices.size(); i += 3) {
        const Point a = points[indices[i]], b = points[indices[i + 1]], c = points[indices[i + 2]];
        const double area = (b - a).cross(c - a).z / 2;
        EXPECT_GT(area, 0);
        sum += area;
    }
    return sum;
}

TEST(EarCutTriangulation, CoversAwkwardPolygonsFromAnyStartAndInBothDirections)
{
    // The second value is the covered area: the U is 9 less a notch of 2, the bridged hole 9 less
    // 1. A triangle walked three times counts three times, 3 * 2 = 6.
    const std::pair<std::vector<Vec2i>, double> cases[] = {
        {{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 7},                 // U
        {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1}}, 2},                                 // collinear
        {{{0, 0}, {2, 0}, {2, 0}, {2, 2}, {1, 1}, {1, 1}, {0, 2}, {0, 0}}, 3},                 // repeats
        {{{0, 0}, {2, 0}, {2, 1}, {5, 1}, {2, 1}, {2, 2}, {0, 2}}, 4},                         // spike
        {{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}, 8}, // bridged hole
        {{{0, 0}, {2, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 2}}, 6},         // three rounds
        {{{0, 0}, {2, 0}, {2, 1}, {0, 0}, {1, 2}, {0, 2}, {0, 0}, {-2, 1}, {-2, 0}, {0, 0}, {0, -2}, {1, -2}},
         4}}; // teeth round one point
    for (const auto& [outline, area] : cases) {
        Polygon points;
        // Far from the origin a double still holds these whole numbers exactly, which is why the
        // areas can be compared so strictly below.
        for (Vec2i p : outline)
            points.emplace_back(p.x + 5e5, p.y + 5e6, 100);
        // The first half of the rounds starts at each corner in turn, the second half does the
        // same with the outline reversed. The normal stays +z, so the triangles must face up in
        // both.
        for (size_t round = 0; round < 2 * points.size(); ++round) {
            std::ranges::rotate(points, points.begin() + 1);
            if (round == points.size())
                std::ranges::reverse(points);
            const EarCutTriangulation cut(points, {0, 0, 1}, EarCutTriangulation::VertexOrder::CounterClockwise);
            EXPECT_DOUBLE_EQ(areaFacingUp(points, cut), area) << "round " << round;
        }
    }
}

/// The area that the outline encloses, positive where it runs counter-clockwise.
double areaInside(const Polygon& points)
{
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

TEST(EarCutTriangulation, UsesEveryCornerOfLargeOutlinesWithFineDetail)
{
    // A square of a kilometre with teeth of a hundredth of a millimetre on its lower side, a star of random spikes, and
    // a circle of so many corners that each turns by little.
    std::vector<Polygon> outlines(3);
    for (int i = 0; i <= 200; ++i)
        outlines[0].emplace_back(i * 5e-4, i % 2 ? -1e-5 : 0, 0);
    outlines[0].insert(outlines[0].end(), {{1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}});
    // The fixed seed gives the same star on each run.
    std::mt19937 random(3);
    constexpr int Spikes = 5000, Round = 100000;
    for (int i = 0; i < Spikes; ++i) {
        const double angle = 2 * std::numbers::pi * i / Spikes, radius = 1 + double(random() % 1000) / 100;
        outlines[1].emplace_back(radius * std::cos(angle), radius * std::sin(angle), 0);
    }
    for (int i = 0; i < Round; ++i) {
        const double angle = 2 * std::numbers::pi * i / Round;
        outlines[2].emplace_back(std::cos(angle), std::sin(angle), 0);
    }
    for (const Polygon& outline : outlines) {
        const EarCutTriangulation cut(outline);
        // A full cut of n corners has n - 2 triangles: the 204 corners of the toothed square give
        // 606 indices.
        EXPECT_EQ(cut.getNumIndices(), 3 * (outline.size() - 2)) << outline.size() << " corners";
        EXPECT_NEAR(areaFacingUp(outline, cut), areaInside(outline), 1e-9 * areaInside(outline));
    }
}

TEST(EarCutTriangulation, EndsOnAnyInput)
{
    const Polygon hopeless[] = {{}, {{}, {1, 0, 0}}, {{}, {1, 1, 1}, {2, 2, 2}}, {{}, {1, 0, 0}, {NAN, 1, 0}}};
    for (const Polygon& points : hopeless)
        EXPECT_FALSE(EarCutTriangulation(points).succeeded());

    std::mt19937 random(1);
    for (int round = 0; round < 500; ++round) {
        // Three to 42 corners on a lattice of 6 by 6 by 2 bring repeats, crossings and corners off
        // any common plane. At least three corners keep the unsigned size - 2 below from wrapping.
        Polygon scribble(3 + round % 40);
        for (Point& p : scribble)
            p = Point(random() % 6, random() % 6, random() % 2);
        const EarCutTriangulation cut(scribble);
        EXPECT_LE(cut.getNumIndices(), 3 * (scribble.size() - 2));
        EXPECT_TRUE(std::ranges::all_of(cut.getIndices(), [&](uint32_t i) { return i < scribble.size(); }));
    }
}

} // namespace
} // namespace Yx
