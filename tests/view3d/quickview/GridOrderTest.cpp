/*
 * Checks that a scan's grid and colours reach the quick view as expected, whatever way the file
 * swept and whether or not a white balance is set. Each test imports a room, updates the sky
 * sphere and compares colours in a resting frame.
 */
#include "QuickViewFixture.h"

namespace Yx3d {
namespace {

using GridOrder = QuickViewTest;

TEST_F(GridOrder, APtxFileThatSweepsOtherwiseIsReadClockwiseFromTheTop)
{
    // All four combinations of the two directions have to give the same grid.
    for (const Sweep sweep : {Sweep{}, {true, false}, {false, true}, {true, true}}) {
        const auto scan = importRoom({360, 120}, LandmarkRoom::Wall, sweep);
        const auto points = scan->getPointSet();
        EXPECT_NEAR(points->getAngleIncrementH(), toRadians(1.0), 1e-4);
        // 120 rows a degree apart span 119 steps, and the sign is negative because the rows run
        // downwards.
        EXPECT_NEAR(points->getVerticalAngleRange(), -toRadians(119.0), 1e-3);
        // Column 0 looks just clockwise of +x, row 0 60° up.
        const Vec3f first = points->getScanPt(points->hitTest({0, 0})).position.normalized();
        // Cell centres lie half a degree in: azimuth 359.5 and elevation 59.5. The tolerance is
        // about 0.06 degrees, so a neighbouring cell would fail.
        EXPECT_LT((first - Landmark{359.5, 59.5, {}}.direction()).length(), 1e-3)
            << sweep.anticlockwise << sweep.upwards;

        openQuickView(*scan);
        ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        const Yx::Frame shown = restingFrame();
        for (const size_t landmark : {1, 2, 3})
            EXPECT_TRUE(isNear(colorToward(shown, LandmarkRoom::Landmarks[landmark].direction()),
                               LandmarkRoom::Landmarks[landmark].color))
                << landmark << " " << sweep.anticlockwise << sweep.upwards;
        closeQuickView();
    }
}

TEST_F(GridOrder, WhiteBalancingMakesTheWallGreyAndRevertingTintsItAgain)
{
    const Rgb8 tinted{150, 120, 90};
    const auto scan = importRoom({360, 120}, tinted);
    openQuickView(*scan);
    const Landmark wall{10, 10, {}};
    ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), wall.direction()), tinted, 3));

    // Green is the reference: red gets 120 / 150 = 0.8 and blue 120 / 90 = 1.333, which brings the
    // wall to 120 in each channel.
    const Vec3f gains = Yx::PtSetObject::whiteBalanceGains({150, 120, 90});
    EXPECT_NEAR(gains.x, 0.8f, 1e-6f);
    EXPECT_NEAR(gains.z, 120.0f / 90, 1e-6f);
    // Each channel is scaled by itself and held at 255: a red of 255 becomes 204, while a blue of
    // 255 would reach 340.
    scan->setWhiteBalance(gains);
    EXPECT_EQ(scan->getWhiteBalanceStatus(), Yx::PtSetObject::WhiteBalanceStatus::Done);
    ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), true), Result::Ok);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), wall.direction()), {120, 120, 120}, 3));
    // A colour that would pass full brightness stays at it.
    EXPECT_TRUE(isNear(colorToward(restingFrame(), LandmarkRoom::Landmarks[3].direction()), {204, 0, 255}, 3));

    scan->revertWhiteBalance();
    EXPECT_EQ(scan->getWhiteBalanceStatus(), Yx::PtSetObject::WhiteBalanceStatus::None);
    ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), true), Result::Ok);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), wall.direction()), tinted, 3));
}

} // namespace
} // namespace Yx3d
