/*
 * Scans the generated sample site and compares the points with the exact solids that they were
 * taken from, by signed distance and by casting the rays again. Other tests rely on what is pinned
 * down here: noise of at most 3 mm and the same points for the same options.
 */
#include "points/site/SampleSite.h"
#include "points/site/SiteGeometry.h"
#include "support/ScanPoints.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

TEST(SampleSite, PointsLieOnTheTrueGeometryWithAMillimetreOfNoise)
{
    const SiteGeometry& site = SiteGeometry::the();
    const auto points = pointsOf(ScanPointSource(scanSampleSite({.points = 40'000, .stations = 13}), {}));
    EXPECT_NEAR(double(points.size()), 40'000, 1'000);

    double worst = 0, squares = 0;
    for (const SourcePoint& point : points) {
        const double off = site.signedDistance(point.position);
        worst = std::max(worst, std::abs(off));
        squares += off * off;
    }
    // Noise ends at 3 mm; the rest allows for rounding.
    EXPECT_LT(worst, 0.00301);
    // Most rays meet their surface at a slant, which takes some of the noise away.
    EXPECT_NEAR(std::sqrt(squares / double(points.size())), 0.0007, 0.0002);

    for (const Point& station : site.stations)
        EXPECT_GT(site.signedDistance(station), 0.5);
}

TEST(SampleSite, EachRayEndsAtTheFirstSolidOnItsWay)
{
    const auto scan = scanSampleSite({.points = 9'000, .stations = 3})[2];
    const Mat4d<double>& pose = scan->header().pose;
    for (const ScanPt& cell : scan->readGrid()) {
        if (!cell.isValid())
            continue;
        const SiteRay ray{pose.getTranslation(), pose.transformDirection(Point(cell.position)).normalized()};
        // All solids are tried and the nearest hit wins, so a ray that passed through a wall would
        // show up here. The scanner sits at the grid's origin, so a cell's length is its measured
        // range.
        double nearest = NoHit;
        for (const SiteSolid& solid : SiteGeometry::the().solids)
            nearest = std::min(nearest, solid.intersect(ray));
        ASSERT_NEAR(cell.position.length(), nearest, 0.0031);
    }
}

TEST(SampleSite, EveryNamedFeatureIsSeen)
{
    const auto points = pointsOf(ScanPointSource(scanSampleSite({.points = 400'000}), {}));
    const auto countOn = [&](const SiteSolid& solid) {
        return std::ranges::count_if(points,
                                     [&](const auto& p) { return std::abs(solid.signedDistance(p.position)) < 0.003; });
    };
    for (const auto& pipe : SiteGeometry::the().pipes)
        EXPECT_GT(countOn({SitePipe(pipe)}), 30) << pipe.name;
    for (const auto& sphere : SiteGeometry::the().spheres)
        EXPECT_GT(countOn({SiteSphere(sphere)}), 20) << sphere.name;
    for (const auto& plane : SiteGeometry::the().planes) {
        // The two corners span a block without thickness, which matches the plane only as long as
        // the plane is parallel to the axes.
        const Point half = plane.halfWidth + plane.halfHeight;
        EXPECT_GT(countOn({SiteBlock(plane.center - half, plane.center + half)}), 10'000) << plane.name;
        // The normal has to face the side on which (0, 0, 2) lies.
        EXPECT_GT(plane.normal().dot(Point(0, 0, 2) - plane.center), 0) << plane.name;
    }
}

TEST(SampleSite, IsTheSameEachTimeAndRefusesNonsense)
{
    const auto grid = [] { return scanSampleSite({.points = 200'000, .stations = 1})[0]->readGrid(); };
    EXPECT_TRUE(std::ranges::equal(grid(), grid(), [](const ScanPt& a, const ScanPt& b) {
        return a.position == b.position && a.color == b.color;
    }));
    EXPECT_THROW(scanSampleSite({.points = 0}), PointDataError);
    EXPECT_THROW(scanSampleSite({.stations = -1}), PointDataError);
}

} // namespace
} // namespace Yx
