/*
 * Checks the shape fits on simulated scans of a sample site whose true geometry is known, then on
 * degenerate points. The scan is made once, by sitePoints, and shared by the tests; pointsWhere
 * picks the points near one known shape, and the fit must give that shape back within a few
 * millimetres. Points are picked by the true geometry, so these tests judge the fit and not the
 * selection. Normals and axes are compared by absolute value where their sign is free.
 */
#include "geometry/ShapeFits.h"
#include "points/ScanPointOctDataBase.h"
#include "points/site/SampleSite.h"
#include "points/site/SiteGeometry.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Scanned points of the sample site, with its millimetre of noise.
const std::vector<Point>& sitePoints()
{
    // Scanning is the costly part, so the points are made on the first call and kept for the whole
    // run.
    static const std::vector<Point> points = [] {
        std::vector<Point> all;
        std::mutex lock;
        ScanPointSource(scanSampleSite({.points = 2'000'000, .stations = 8}), {})
            .read([&](std::span<const SourcePoint> batch, double) {
                // The lock keeps the shared vector whole if batches arrive from several threads;
                // the order of the points may then vary.
                std::scoped_lock held(lock);
                for (const SourcePoint& point : batch)
                    all.push_back(point.position);
            });
        return all;
    }();
    return points;
}

std::vector<Point> pointsWhere(const std::function<bool(const Point&)>& wanted)
{
    std::vector<Point> found;
    std::ranges::copy_if(sitePoints(), std::back_inserter(found), wanted);
    return found;
}

// Measures to the endless line through a and b, which must differ. The optional result is the
// place along it as a fraction, 0 at a and 1 at b, and it goes below 0 or above 1 beyond the ends.
double distanceToSegment(const Point& p, const Point& a, const Point& b, double* along = nullptr)
{
    const Point axis = (b - a).normalized();
    const double t = (p - a).dot(axis);
    if (along)
        *along = t / (b - a).length();
    return (p - a - axis * t).length();
}

TEST(ShapeFits, ASphereTargetIsFoundFromItsScannedCap)
{
    const SiteSphere& target = SiteGeometry::the().spheres[1];
    // The rod that holds it comes from below.
    const auto points = pointsWhere([&](const Point& p) {
        return (p - target.center).length() < target.radius + 0.03 && p.z > target.center.z - 0.07;
    });
    ASSERT_GT(points.size(), 50u);
    const auto sphere = fitSphere(points);
    ASSERT_TRUE(sphere);
    EXPECT_NEAR(sphere->radius, target.radius, 0.002);
    EXPECT_LT((sphere->center - target.center).length(), 0.003);
    EXPECT_LT(sphere->deviation.rms, 0.0015);
    // A mean of deviations cannot exceed their root mean square.
    EXPECT_LE(sphere->deviation.mean, sphere->deviation.rms);
}

TEST(ShapeFits, AWallGivesItsPlaneAndItsNormal)
{
    const auto& wall = SiteGeometry::the().planes[0];
    const Point normal = wall.normal();
    const auto points = pointsWhere([&](const Point& p) {
        // Keeps what lies within 1 cm of the plane and inside the rectangle that the two half
        // edges span.
        const Point d = p - wall.center;
        return std::abs(d.dot(normal)) < 0.01 &&
               std::abs(d.dot(wall.halfWidth.normalized())) < wall.halfWidth.length() &&
               std::abs(d.dot(wall.halfHeight.normalized())) < wall.halfHeight.length();
    });
    ASSERT_GT(points.size(), 1000u);
    const auto plane = fitPlane(points);
    ASSERT_TRUE(plane);
    EXPECT_GT(std::abs(plane->normal.dot(normal)), std::cos(0.002));
    // Only the offset along the normal is checked: the scanned points are not spread evenly, so
    // their centroid may lie anywhere on the wall.
    EXPECT_LT(std::abs((plane->centroid - wall.center).dot(normal)), 0.001);
    EXPECT_LT(plane->deviation.rms, 0.0015);
}

TEST(ShapeFits, APipeIsFoundFromAnAxisSomeDegreesOff)
{
    const SitePipe& pipe = SiteGeometry::the().pipes[0];
    const auto points = pointsWhere([&](const Point& p) {
        double along = 0;
        const double off = distanceToSegment(p, pipe.start, pipe.end, &along);
        // The middle half of the pipe, within 1 cm of its surface.
        return along > 0.25 && along < 0.75 && std::abs(off - pipe.radius) < 0.01;
    });
    ASSERT_GT(points.size(), 100u);
    const Point axis = (pipe.end - pipe.start).normalized();
    // The helper vector must not be parallel to the axis, or the cross product would vanish; a
    // nearly upright pipe takes x instead of z.
    const Point across = axis.cross(std::abs(axis.z) < 0.9 ? Point(0, 0, 1) : Point(1, 0, 0)).normalized();
    // This leans the guess by 0.1 radians, nearly 6 degrees, and leaves it slightly longer than 1.
    const Point guess = axis + across * std::tan(0.1);
    const auto cylinder = fitCylinder(points, guess);
    ASSERT_TRUE(cylinder);
    EXPECT_NEAR(cylinder->radius, pipe.radius, 0.002);
    EXPECT_GT(std::abs(cylinder->axis.dot(axis)), std::cos(0.003));
    EXPECT_LT(distanceToSegment(cylinder->position, pipe.start, pipe.end), 0.003);
    // Only the middle half was picked, so the length to find is half that of the pipe.
    EXPECT_NEAR(cylinder->length, (pipe.end - pipe.start).length() / 2, 0.05 * (pipe.end - pipe.start).length());
}

TEST(ShapeFits, ASphereOfAKnownRadiusKeepsItAndFindsItsCentre)
{
    const SiteSphere& target = SiteGeometry::the().spheres[1];
    const auto points = pointsWhere([&](const Point& p) {
        return std::abs((p - target.center).length() - target.radius) < 0.01 && p.z > target.center.z - 0.05;
    });
    ASSERT_GT(points.size(), 50u);
    // The starting centre is about 4 cm off the true one. The radius is an input here and must
    // come back unchanged, which is why it is compared exactly.
    const auto sphere = fitSphereOfRadius(points, target.radius, target.center + Point(0.03, -0.02, 0.02));
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->radius, target.radius);
    EXPECT_LT((sphere->center - target.center).length(), 0.002);
    EXPECT_LT(sphere->deviation.rms, 0.0015);
    EXPECT_FALSE(fitSphereOfRadius(points, 0, target.center));
}

/// The steel plate of the mezzanine, 6 cm thick, seen from a station above it and from two below, clear of what stands
/// on it and what holds it.
std::vector<Point> deckPoints(double lowest, double highest)
{
    return pointsWhere([&](const Point& p) {
        return p.x > -6.0 && p.x < -4.9 && p.y > 3.0 && p.y < 3.9 && p.z > lowest && p.z < highest;
    });
}

TEST(ShapeFits, ASlabSeenFromBothSidesGivesItsTopFaceAndItsThickness)
{
    const auto points = deckPoints(2.45, 2.7);
    ASSERT_GT(points.size(), 100u);
    // The direction decides which face is the top. Upwards it is the one at 2.6; with the tilted
    // direction that points down it is the underside, 2.6 - 0.06 = 2.54. The direction need not be
    // exact or of unit length.
    for (const auto& [up, face] : {std::pair{Point(0, 0, 1), 2.6}, {Point(0.2, 0, -1), 2.54}}) {
        const auto slab = fitSlab(points, up);
        ASSERT_TRUE(slab);
        EXPECT_NEAR(slab->thickness, 0.06, 0.002);
        EXPECT_NEAR(slab->top.centroid.z, face, 0.001);
        EXPECT_GT(slab->top.normal.dot(up.normalized()), 0);
        EXPECT_GT(std::abs(slab->top.normal.z), std::cos(0.003));
        // Each point is near its own face, not the middle between them.
        EXPECT_LT(slab->deviation.rms, 0.002);
    }

    // Seen from above only, the plate shows its top face and nothing of its thickness.
    const auto top = fitSlab(deckPoints(2.57, 2.7), {0, 0, 1});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->thickness, 0);
    EXPECT_NEAR(top->top.centroid.z, 2.6, 0.001);
    EXPECT_GT(top->top.normal.z, std::cos(0.003));
}

/// Whether a point of the plane lies within a polygon of it, counted along the first axis of the plane.
bool isInside(const std::vector<Point>& polygon, const Point& point, const FittedPlane& plane)
{
    // Both the corners and the point are projected onto the plane, so a small distance from it
    // does not matter.
    const auto [across, up] = axesOfPlane(plane.normal);
    const auto flat = [&](const Point& p) {
        return std::pair{(p - plane.centroid).dot(across), (p - plane.centroid).dot(up)};
    };
    const auto [x, y] = flat(point);
    bool inside = false;
    // Starting j at the last corner includes the closing edge. Each edge crossed on one side of
    // the point flips the answer, so an odd number means inside.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = flat(polygon[i]);
        const auto [xj, yj] = flat(polygon[j]);
        // The first condition is false for edges of constant y, so the division never sees a zero.
        // Comparing with > at both ends counts a corner at exactly this height only once.
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

TEST(ShapeFits, AWallIsOutlinedAroundItsDoorAndHasAHoleWhereASignCoversIt)
{
    // The west wall, from a metre south of its door to well north of it; the green sign stands 8 cm off it.
    const auto points = pointsWhere(
        [](const Point& p) { return std::abs(p.x + 9) < 0.01 && p.y > -5.0 && p.y < -0.5 && p.z > 0.2 && p.z < 3.6; });
    ASSERT_GT(points.size(), 1000u);
    const auto plane = fitPlane(points);
    ASSERT_TRUE(plane);
    // The last argument is a length of 5 cm, and the edges of the outline are expected to be right
    // to the same amount.
    const auto outline = outlineOnPlane(points, *plane, 0.05);
    ASSERT_TRUE(outline);
    ASSERT_GE(outline->outline.size(), 4u);
    double south = INFINITY, north = -INFINITY, bottom = INFINITY, top = -INFINITY;
    for (const Point& corner : outline->outline) {
        EXPECT_NEAR(corner.x, -9, 0.002);
        south = std::min(south, corner.y), north = std::max(north, corner.y);
        bottom = std::min(bottom, corner.z), top = std::max(top, corner.z);
    }
    EXPECT_NEAR(south, -5.0, 0.05);
    EXPECT_NEAR(north, -0.5, 0.05);
    EXPECT_NEAR(bottom, 0.2, 0.05);
    EXPECT_NEAR(top, 3.6, 0.05);
    EXPECT_TRUE(isInside(outline->outline, {-9, -4.6, 1.4}, *plane));
    // North of the door the stores stand before the wall.
    EXPECT_TRUE(isInside(outline->outline, {-9, -1.55, 1.4}, *plane));
    EXPECT_FALSE(isInside(outline->outline, {-9, -0.9, 1.4}, *plane));
    // The door reaches down to the lower limit of the picked points, so it is a notch in the
    // outline and does not count among the holes.
    EXPECT_FALSE(isInside(outline->outline, {-9, -3.1, 1.4}, *plane)) << "the door";

    ASSERT_EQ(outline->holes.size(), 1u);
    EXPECT_TRUE(isInside(outline->holes[0], {-9, -3.1, 3.24}, *plane)) << "the sign";
    EXPECT_FALSE(isInside(outline->holes[0], {-9, -3.1, 3.5}, *plane));

    EXPECT_FALSE(outlineOnPlane({}, *plane, 0.05));
    EXPECT_FALSE(outlineOnPlane(points, *plane, 0));
}

TEST(ShapeFits, DegeneratePointsGiveNothing)
{
    const std::vector<Point> line{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
    const std::vector<Point> flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {3, 3, 0}};
    EXPECT_FALSE(fitPlane(line));
    // Seven points in one plane: plenty in number, but they fix no sphere. The shorter spans taken
    // from them test the minimum counts.
    EXPECT_FALSE(fitPlane(std::span(flat).first(2)));
    EXPECT_FALSE(fitSphere(flat));
    EXPECT_FALSE(fitSphere(std::span(flat).first(3)));
    EXPECT_FALSE(fitCylinder(std::span(flat).first(5), {0, 0, 1}));
    EXPECT_FALSE(fitSlab(line, {0, 0, 1}));

    // The ray runs parallel to the plane and never meets it.
    EXPECT_FALSE(intersectRayWithPlane({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}));
    // The ray points away from the plane, and the crossing behind its start still counts: 1 + 2t =
    // 0 gives t = -0.5 and so the origin.
    const auto behind = intersectRayWithPlane({0, 0, 1}, {0, 0, 2}, {5, 5, 0}, {0, 0, -1});
    ASSERT_TRUE(behind);
    EXPECT_EQ(*behind, Point(0, 0, 0));
}

} // namespace
} // namespace Yx
