// Where two lines come closest, and the centroid that the medians of a triangle meet in.

#include "geometry/LineApproach.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

template <class T>
class LineApproachTest : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(LineApproachTest, Precisions);

TYPED_TEST(LineApproachTest, SkewLinesMeetHalfwayAcrossTheirGap)
{
    using V = Vec3d<TypeParam>;
    // The x axis, and the line along z through (0, 1, 3): their closest points are the origin and (0, 1, 0).
    const auto skew = closestApproach(V(-2, 0, 0), V(1, 0, 0), V(0, 1, 3), V(0, 0, 1));
    EXPECT_EQ(skew.relation, LineRelation::Skew);
    EXPECT_EQ(skew.midpoint, V(0, 0.5, 0));
    EXPECT_EQ(skew.t0, 2);
    EXPECT_EQ(skew.t1, -3);

    const auto crossing = closestApproach(V(0, 0, 0), V(1, 1, 0), V(4, 0, 0), V(-1, 1, 0));
    EXPECT_EQ(crossing.relation, LineRelation::Intersecting);
    EXPECT_EQ(crossing.midpoint, V(2, 2, 0));

    const auto parallel = closestApproach(V(0, 0, 0), V(1, 2, 3), V(5, 0, 0), V(2, 4, 6));
    EXPECT_EQ(parallel.relation, LineRelation::Parallel);
    EXPECT_EQ(parallel.midpoint, V());
}

TYPED_TEST(LineApproachTest, ATriangleHasItsCentroidAndThreePointsOnALineNone)
{
    using V = Vec3d<TypeParam>;
    EXPECT_EQ(triangleCentroid(V(0, 0, 0), V(3, 0, 0), V(0, 6, 3)), V(1, 2, 1));
    EXPECT_FALSE(triangleCentroid(V(0, 0, 0), V(1, 1, 1), V(3, 3, 3)));
}

} // namespace
} // namespace Yx
