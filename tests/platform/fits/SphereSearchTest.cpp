#include "fits/SphereSearch.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// What a pass found: the sphere's centre, radius and its two deviations.
struct Found {
    Point center;
    double radius, meanDeviation, rmsDeviation;
};

void keep(SphereFit& fit, const Found& found)
{
    fit.set(SphereFit::Center, found.center);
    fit.set(SphereFit::Radius, found.radius);
    fit.set(SphereFit::MeanDeviation, found.meanDeviation);
    fit.set(SphereFit::RmsDeviation, found.rmsDeviation);
}

TEST(SphereSearch, ClosesInOnWhatEachPassFound)
{
    auto fit = make<SphereFit>();
    std::vector<SearchBall> balls;
    const std::vector<Found> found = {{{1, 2, 3}, 0.1, 0.001, 0.002}, {{1, 2, 3.01}, 0.12, 0.0005, 0.0005}, {}};
    const auto fitPass = [&](int pass, const SearchBall& ball) {
        // Passes count from 1, and the ball of this pass is not stored yet.
        EXPECT_EQ(pass, int(balls.size()) + 1);
        balls.push_back(ball);
        keep(*fit, found[balls.size() - 1]);
        return true;
    };

    ASSERT_TRUE(SphereSearch::run(*fit, {4, 0, 0}, {1, 0, 0}, 0.2, fitPass));
    ASSERT_EQ(balls.size(), 3u);
    // Half the first radius into the surface; then the radius found and three, then two spreads, 2 mm more at first.
    EXPECT_EQ(balls[0].center, Point(4.1, 0, 0));
    EXPECT_DOUBLE_EQ(balls[0].radius, 0.2);
    EXPECT_EQ(balls[1].center, Point(1, 2, 3));
    // The spread is the sum of both deviations, 0.001 + 0.002 = 0.003, so the radius is 0.1 +
    // 0.009 + 0.002 = 0.111.
    EXPECT_DOUBLE_EQ(balls[1].radius, 0.1 + 3 * 0.003 + 0.002);
    EXPECT_EQ(balls[2].center, Point(1, 2, 3.01));
    EXPECT_DOUBLE_EQ(balls[2].radius, 0.12 + 2 * 0.001);
}

TEST(SphereSearch, APassThatFindsNothingEndsTheSearch)
{
    for (const int failing : {1, 2, 3}) {
        auto fit = make<SphereFit>();
        int passes = 0;
        const auto fitPass = [&](int pass, const SearchBall&) {
            ++passes;
            // The failing pass leaves a usable sphere as well, so only its return value can end
            // the search.
            keep(*fit, {{0, 0, 1}, 0.1, 0, 0});
            return pass != failing;
        };
        EXPECT_FALSE(SphereSearch::run(*fit, {0, 0, 1}, {0, 0, 1}, 0.1, fitPass));
        EXPECT_EQ(passes, failing);
    }
}

TEST(SphereSearch, StartsFromTheLargestDefaultRadiusAndFiveCentimetresAtLeast)
{
    // The default radii are shared by all fits, so they are put back at the end.
    const auto before = SphereFit::getDefaultRadius();
    const std::vector<std::pair<std::vector<double>, double>> cases = {
        {{}, 0.05}, {{0.02, 0.04}, 0.05}, {{0.07, 0.2, 0.1}, 0.2}};
    for (const auto& [radii, start] : cases) {
        SphereFit::setDefaultRadius(radii);
        EXPECT_DOUBLE_EQ(SphereSearch::startRadius(), start);
    }
    SphereFit::setDefaultRadius(before);
}

} // namespace
} // namespace Yx
