// How the transformation dialog turns a rotation into three angles and back.

#include "view3d/editing/EulerAngles.h"
#include "model/LengthConverter.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Yx3d {
namespace {

// Radians in one degree: multiplying by it turns degrees into radians, dividing turns radians
// back, so the tests can write degrees while EulerAngles holds radians.
constexpr double Degree = std::numbers::pi / 180;

EulerAngles degrees(double x, double y, double z)
{
    return {x * Degree, y * Degree, z * Degree};
}

void expectDegrees(const EulerAngles& angles, double x, double y, double z)
{
    EXPECT_NEAR(angles.x / Degree, x, 1e-9);
    EXPECT_NEAR(angles.y / Degree, y, 1e-9);
    EXPECT_NEAR(angles.z / Degree, z, 1e-9);
}

// The matrix starts as a translation and not as the identity, so that a test can tell whether
// eulerAnglesToMatrix leaves the translation in place while it writes the turn.
Mat4d<double> turned(const EulerAngles& angles)
{
    Mat4d<double> matrix = Mat4d<double>::translation({4, 5, 6});
    eulerAnglesToMatrix(matrix, angles);
    return matrix;
}

TEST(EulerAngles, TheTurnIsAboutXThenYThenZOfTheParentAndKeepsTheTranslation)
{
    // Two quarter turns tell the order apart: about x first, y ends on z and the turn about z
    // leaves it there. About z first, y would go to -x and stay there.
    const Mat4d<double> matrix = turned(degrees(90, 0, 90));
    // y goes to z about x, and z stays about z.
    const Vec3d<double> y = matrix.transformDirection({0, 1, 0});
    EXPECT_NEAR(y.x, 0, 1e-12);
    EXPECT_NEAR(y.y, 0, 1e-12);
    EXPECT_NEAR(y.z, 1, 1e-12);
    // x stays about x, and goes to y about z.
    const Vec3d<double> x = matrix.transformDirection({1, 0, 0});
    EXPECT_NEAR(x.y, 1, 1e-12);
    EXPECT_EQ(matrix.getTranslation(), Vec3d<double>(4, 5, 6));
    EXPECT_EQ(matrix.at(0, 3), 0);
    EXPECT_EQ(matrix.at(3, 3), 1);
}

TEST(EulerAngles, ReadingGivesTheWrittenTripleFirstAndItsTwinSecond)
{
    EulerAngles first, second;
    matrixToEulerAngles(turned(degrees(10, 20, 30)), first, second);
    expectDegrees(first, 10, 20, 30);
    // The twin of (x, y, z) is (x + 180, 180 - y, z + 180), which describes the same rotation: 10,
    // 20, 30 gives 190, 160, 210.
    expectDegrees(second, 190, 160, 210);
    // The addresses are compared because the function returns a reference to one of its two
    // arguments. The third argument is the triple to stay near to.
    EXPECT_EQ(&chooseEulerAngles(first, second, degrees(10, 20, 30)), &first);
    EXPECT_EQ(&chooseEulerAngles(first, second, degrees(185, 150, 200)), &second);
    // One axis nearer to the first is not enough.
    EXPECT_EQ(&chooseEulerAngles(first, second, degrees(10, 170, 200)), &second);
    // Here x and y lie on the first triple and only z is nearer to the second, 10 degrees away
    // against 170, so the first one wins.
    EXPECT_EQ(&chooseEulerAngles(first, second, degrees(10, 20, 200)), &first);
}

TEST(EulerAngles, AnglesReadBackInOneTurnAndOnTheZAxisAllGoesIntoZ)
{
    struct Case {
        EulerAngles written;
        double x, y, z;
    };
    // Angles come back from 0 up to 360, so -20 reads as 340 and 400 as 40. With y at 90 or 270
    // the turns about x and z share one axis and cannot be told apart, so x reads as 0 and z holds
    // the whole turn.
    for (const Case& c :
         {Case{degrees(0, 0, -20), 0, 0, 340}, Case{degrees(0, -90, 0), 0, 270, 0}, Case{degrees(0, 90, 0), 0, 90, 0},
          Case{degrees(0, 90, 30), 0, 90, 30}, Case{degrees(400, 0, 0), 40, 0, 0}}) {
        EulerAngles first, second;
        matrixToEulerAngles(turned(c.written), first, second);
        expectDegrees(first, c.x, c.y, c.z);
    }
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST(TransformParts, SplitAndComposedGiveTheSameTransformation)
{
    TransformParts parts{.position = {1, -2, 3}, .angles = degrees(10, 20, 30), .scale = {2, 0.5, 3}};
    const Mat4d<double> matrix = composeTransform(parts);
    // Scaled along the node's own axes before the turn.
    EXPECT_NEAR(matrix.transformDirection({1, 0, 0}).length(), 2, 1e-12);
    EXPECT_EQ(matrix.getTranslation(), Vec3d<double>(1, -2, 3));

    TransformParts read;
    EulerAngles second;
    splitTransform(matrix, read, second);
    // Scale and position have to come back exactly; the angles, which pass through trigonometric
    // functions, only to within 1e-9 of a degree.
    EXPECT_EQ(read.scale, parts.scale);
    EXPECT_EQ(read.position, parts.position);
    expectDegrees(read.angles, 10, 20, 30);
}

TEST(TransformParts, OneFactorOfZeroLeavesOutAllScaling)
{
    // A factor of 0.000004 already counts as zero. The factors 2 and 3 are then dropped with it,
    // so both axes keep the length 1.
    const Mat4d<double> matrix = composeTransform({.angles = degrees(0, 0, 90), .scale = {2, 0.000004, 3}});
    EXPECT_NEAR(matrix.transformDirection({1, 0, 0}).length(), 1, 1e-12);
    EXPECT_NEAR(matrix.transformDirection({0, 0, 1}).length(), 1, 1e-12);
}

} // namespace
} // namespace Yx3d
