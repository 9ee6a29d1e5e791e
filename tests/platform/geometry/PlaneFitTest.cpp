/*
 * Fits a plane to a small tilted grid of points, then gives the same fitter a line and a pair of
 * points, which it must refuse with different results.
 */
#include "geometry/ExtractPlaneParam.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

TEST(ExtractPlaneParam, FitsATiltedPlaneThroughTheCentroidAndRefusesLinesAndPairs)
{
    // On the plane z = 0.5 x + 1, with a wobble of a millimetre.
    std::vector<Vec3f> points;
    for (int i = 0; i < 50; ++i) {
        const float x = float(i % 10) * 0.1f, y = float(i / 10) * 0.2f;
        // The last term cycles through -1, 0 and 1 mm, so the points scatter evenly about the
        // plane and hardly tilt it.
        points.emplace_back(x, y, 0.5f * x + 1 + ((i * 7) % 3 - 1) * 0.001f);
    }
    ScanPtListIterator all(points, {0, 0, 0, 1});
    ExtractPlaneParam fitter;
    fitter.setPtIterator(&all);
    ASSERT_EQ(fitter.calcPlaneParam(3), ExtractPlaneParam::Fitted);
    const Vec3d<double> expected = Vec3d<double>(-0.5, 0, 1).normalized();
    // Either sign of the normal describes the same plane.
    EXPECT_GT(std::abs(fitter.getNormal().dot(expected)), 0.9999);
    EXPECT_NEAR(fitter.getNormal().length(), 1, 1e-12);
    Vec3d<double> centroid;
    for (const Vec3f& p : points)
        centroid += Vec3d<double>(p);
    EXPECT_LT((fitter.getPlanePoint() - centroid / 50.0).length(), 1e-6);

    // Kept from the successful fit, to compare after both refusals.
    const Vec3d<double> before = fitter.getNormal();
    ScanPtListIterator line({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {0, 0, 0, 1});
    fitter.setPtIterator(&line);
    EXPECT_EQ(fitter.calcPlaneParam(3), ExtractPlaneParam::Collinear);
    ScanPtListIterator pair({{0, 0, 0}, {1, 0, 0}}, {0, 0, 0, 1});
    fitter.setPtIterator(&pair);
    EXPECT_EQ(fitter.calcPlaneParam(3), ExtractPlaneParam::TooFewPoints);
    EXPECT_EQ(fitter.getNormal(), before) << "a failed fit keeps the plane";
}

} // namespace
} // namespace Yx
