/*
 * Checks the marks that are drawn over the view during navigation by reading pixels back from a
 * 400 by 400 frame. A test sets the camera, calls beginBlackFrame, draws one kind of mark and
 * compares its ink bounds and colours. The camera has to be set first, because beginBlackFrame
 * loads its matrices into info.
 */
#include "RendererTest.h"
#include "view3d/camera/Camera.h"

using namespace Yx3d;

namespace {

/// A camera at the origin that sees 90 degrees of the horizon, towards +y.
class NavigationTest : public RendererTest {
protected:
    NavigationTest() : RendererTest({400, 400})
    {
        camera->setFOV(toRadians(90.0f), toRadians(90.0f));
        camera->setCamPos({});
        camera->setCamDir({0, 1, 0});
        info->setCamera(camera);
    }

    void beginBlackFrame()
    {
        camera->loadCameraMatrices(*info);
        renderer->beginDraw(DrawFlag::Clear);
        renderer->drawGradientBackground({}, {});
    }

    SmartPtr<PerspCamera> camera = make<PerspCamera>();
};

} // namespace

TEST_F(NavigationTest, TheRotationCentreIsMarkedOnlyInFrontOfTheCamera)
{
    // With a half angle of 45 degrees, x lands at 200 + 200 * 5.01 / 10 = 300.2. The extra 0.01
    // keeps the centre off a pixel edge.
    camera->setRotCenter({5.01f, 10, 0.01f});
    beginBlackFrame();
    renderer->drawRotationCenter();
    EXPECT_EQ(inkBounds(swap()), (Rect{295, 195, 305, 205}));
    EXPECT_GT(colorAt(300, 200).r, 3 * colorAt(300, 200).g);
    EXPECT_EQ(renderer->getDepthStencilState(), ZBufMode::Less);

    camera->setRotCenter({5, -10, 0});
    beginBlackFrame();
    renderer->drawRotationCenter();
    EXPECT_EQ(inkBounds(swap()), Rect());
}

TEST_F(NavigationTest, TheYellowWedgeRisesOnTheSideOfTheRoll)
{
    const auto isYellowAt = [&](int x, int y) { return colorAt(x, y).g > colorAt(x, y).b + 60; };
    for (const int side : {-1, 1}) {
        camera->setRotViewVal(30.4f * side);
        beginBlackFrame();
        renderer->drawRollOverlay(false, true, false);
        EXPECT_EQ(inkBounds(swap()), (Rect{155, 155, 245, 245}));
        EXPECT_TRUE(isYellowAt(200 + 40 * side, 210));
        // Seen from the centre, (40, 10) lies at 14 degrees, inside the 30.4 degree wedge, while
        // (30, 30) lies at 45 degrees, above it.
        EXPECT_FALSE(isYellowAt(200 - 40 * side, 210) || isYellowAt(200 + 40 * side, 190) ||
                     isYellowAt(200 + 30 * side, 230));
    }
}

TEST_F(NavigationTest, TheRollBarsMirrorEachOtherAtTheEdges)
{
    beginBlackFrame();
    renderer->drawRollOverlay(true, false, false);
    const Rect ink = inkBounds(swap());
    EXPECT_TRUE(ink.left >= 8 && ink.left < 38 && ink.top >= 140 && ink.bottom <= 260) << testing::PrintToString(ink);
    // The last column is 399, so 8 pairs with 391 and 37 with 362.
    for (int x = 8; x < 38; ++x)
        EXPECT_THAT(colorAt(399 - x, 230), IsNear(colorAt(x, 230)));
}
