/*
 * Checks the panorama angles: h runs clockwise from +x as seen from +z, within a full turn from 0,
 * and v is the elevation above the horizontal plane. Expected values come from hand-worked
 * directions and from Polar3d, whose angles run the other way and start at the zenith.
 */
#include "geometry/VelmoPolar3d.h"

#include <gmock/gmock.h>

namespace Yx {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

TEST(PanoramaAngles, TurnClockwiseFromPlusXAndRiseWithTheElevation)
{
    struct Case {
        Vec3f direction;
        float h, v;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 0},
        {{0, -1, 0}, Pi / 2, 0}, // a quarter clockwise seen from +z
        {{-1, 0, 0}, Pi, 0},
        {{0, 1, 0}, 3 * Pi / 2, 0},
        {{1, -1, std::sqrt(2.0f)}, Pi / 4, Pi / 4},
        {{-1, 1, -std::sqrt(2.0f)}, 5 * Pi / 4, -Pi / 4},
        {{0.2f, 0.0001f, 0}, 2 * Pi - 0.0005f, 0},
    };
    for (const Case& c : cases) {
        // Scaling by 3 must change r alone: the direction (1, -1, root of 2) has length 2, so r is
        // 6 while both angles stay at pi / 4.
        const auto polar = VelmoPolar3d<float>::fromCartesian(c.direction * 3.0f);
        EXPECT_NEAR(polar.h, c.h, 1e-4f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_NEAR(polar.v, c.v, 1e-4f);
        EXPECT_NEAR(polar.r, 3 * c.direction.length(), 1e-4f);
        EXPECT_LT((polar.toCartesian() - c.direction * 3.0f).length(), 1e-4f);
    }
}

TEST(PanoramaAngles, ArePlainAtThePolesAndTheOrigin)
{
    EXPECT_EQ(VelmoPolar3d<float>::fromCartesian({0, 0, 2}).v, Pi / 2);
    EXPECT_EQ(VelmoPolar3d<float>::fromCartesian({0, 0, -2}).v, -Pi / 2);
    EXPECT_EQ(VelmoPolar3d<float>::fromCartesian({0, 0, -2}).h, 0);
    // This close to the origin v is 0, although the vector points straight up.
    const auto origin = VelmoPolar3d<float>::fromCartesian({0, 0, 0.000001f});
    EXPECT_EQ(origin.h, 0);
    EXPECT_EQ(origin.v, 0);
}

TEST(PanoramaAngles, FollowFromAzimuthAndAngleFromTheZenith)
{
    VelmoPolar3d<float> polar;
    // The azimuth changes its sense, 2 pi - pi / 2 = 3 pi / 2, and the zenith angle becomes an
    // elevation, pi / 2 - pi / 3 = pi / 6.
    polar.setFromPolar({2, Pi / 2, Pi / 3});
    EXPECT_FLOAT_EQ(polar.r, 2);
    EXPECT_NEAR(polar.h, 3 * Pi / 2, 1e-6f);
    EXPECT_NEAR(polar.v, Pi / 6, 1e-6f);
    const auto again = VelmoPolar3d<float>::fromCartesian(Polar3d<float>{2, Pi / 2, Pi / 3}.toCartesian());
    EXPECT_NEAR(again.h, polar.h, 1e-5f);
    EXPECT_NEAR(again.v, polar.v, 1e-5f);
}

} // namespace
} // namespace Yx
