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
    static const std::vector<Point> points = [] {
        std::vector<Point> all;
        std::mutex lock;
        ScanPointSource(scanSampleSite({.points = 2'000'000, .stations = 8}), {})
            .read([&](std::span<const SourcePoint> batch, double) {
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
    EXPECT_LE(sphere->deviation.mean, sphere->deviation.rms);
}

TEST(ShapeFits, AWallGivesItsPlaneAndItsNormal)
{
    const auto& wall = SiteGeometry::the().planes[0];
    const Point normal = wall.normal();
    const auto points = pointsWhere([&](const Point& p) {
        const Point d = p - wall.center;
        return std::abs(d.dot(normal)) < 0.01 &&
               std::abs(d.dot(wall.halfWidth.normalized())) < wall.halfWidth.length() &&
               std::abs(d.dot(wall.halfHeight.normalized())) < wall.halfHeight.length();
    });
    ASSERT_GT(points.size(), 1000u);
    const auto plane = fitPlane(points);
    ASSERT_TRUE(plane);
    EXPECT_GT(std::abs(plane->normal.dot(normal)), std::cos(0.002));
    EXPECT_LT(std::abs((plane->centroid - wall.center).dot(normal)), 0.001);
    EXPECT_LT(plane->deviation.rms, 0.0015);
}

TEST(ShapeFits, APipeIsFoundFromAnAxisSomeDegreesOff)
{
    const SitePipe& pipe = SiteGeometry::the().pipes[0];
    const auto points = pointsWhere([&](const Point& p) {
        double along = 0;
        const double off = distanceToSegment(p, pipe.start, pipe.end, &along);
        return along > 0.25 && along < 0.75 && std::abs(off - pipe.radius) < 0.01;
    });
    ASSERT_GT(points.size(), 100u);
    const Point axis = (pipe.end - pipe.start).normalized();
    const Point across = axis.cross(std::abs(axis.z) < 0.9 ? Point(0, 0, 1) : Point(1, 0, 0)).normalized();
    const Point guess = axis + across * std::tan(0.1);
    const auto cylinder = fitCylinder(points, guess);
    ASSERT_TRUE(cylinder);
    EXPECT_NEAR(cylinder->radius, pipe.radius, 0.002);
    EXPECT_GT(std::abs(cylinder->axis.dot(axis)), std::cos(0.003));
    EXPECT_LT(distanceToSegment(cylinder->position, pipe.start, pipe.end), 0.003);
    EXPECT_NEAR(cylinder->length, (pipe.end - pipe.start).length() / 2, 0.05 * (pipe.end - pipe.start).length());
}

TEST(ShapeFits, DegeneratePointsGiveNothing)
{
    const std::vector<Point> line{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
    const std::vector<Point> flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {3, 3, 0}};
    EXPECT_FALSE(fitPlane(line));
    EXPECT_FALSE(fitPlane(std::span(flat).first(2)));
    EXPECT_FALSE(fitSphere(flat));
    EXPECT_FALSE(fitSphere(std::span(flat).first(3)));
    EXPECT_FALSE(fitCylinder(std::span(flat).first(5), {0, 0, 1}));

    EXPECT_FALSE(intersectRayWithPlane({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}));
    const auto behind = intersectRayWithPlane({0, 0, 1}, {0, 0, 2}, {5, 5, 0}, {0, 0, -1});
    ASSERT_TRUE(behind);
    EXPECT_EQ(*behind, Point(0, 0, 0));
}

} // namespace
} // namespace Yx
