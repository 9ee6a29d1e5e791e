#include "QuickViewFixture.h"

namespace Yx3d {
namespace {

using Panorama = QuickViewTest;

TEST_F(Panorama, ShowsEachLandmarkOfAScanFileInItsDirection)
{
    const auto scan = importRoom();
    scan->unload();
    ASSERT_FALSE(scan->isLoaded());
    openQuickView(*scan);
    EXPECT_FALSE(sphere->isReadyForPicking());

    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    // A file has no preview, so the points were loaded on the spot.
    EXPECT_TRUE(scan->isLoaded());
    const Yx::Frame shown = restingFrame();
    save(shown, "panorama-file.png");
    EXPECT_TRUE(sphere->isReadyForPicking());
    EXPECT_FALSE(sphere->getSpinner()->getVisibleFlg());
    for (const Landmark& landmark : LandmarkRoom::Landmarks) {
        if (landmark.elevation > -25) {
            EXPECT_TRUE(isNear(colorToward(shown, landmark.direction()), landmark.color))
                << landmark.azimuth << " " << landmark.elevation;
        }
    }
    EXPECT_TRUE(isNear(colorToward(shown, Landmark{10, 10, {}}.direction()), LandmarkRoom::Wall));
}

} // namespace
} // namespace Yx3d
