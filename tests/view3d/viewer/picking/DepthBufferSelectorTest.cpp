/*
 * Reads surface points back from the depth of a drawn frame, around a pixel, in a pattern of
 * squares or under a brush mask. The fixture draws a wall of points and starts the selector on the
 * view; tests add nearer squares and check which point is selected. A read can need a new frame,
 * so locks and changes of size matter to its result.
 */
#include "view3d/viewer/DepthBufferSelector.h"

#include "view3d/viewer/Probe.h"

namespace Yx3d {
namespace {

/// A wall of points 10 ahead of the camera, which covers the columns 139 to 180, and the rows 99 to 140.
class DepthReading : public OneView {
protected:
    DepthReading()
    {
        view.addNode(square(Probe::Points, {0, 10, 0}, 1, Red));
        view.frame();
        selector.beginUsage(&view.ogl(), false);
    }

    DepthBufferSelector selector;
};

TEST_F(DepthReading, BesideASurfaceItFindsThatAndOnBackgroundNothing)
{
    const auto points = selector.readPixelsFromBuffer({184, 120});
    ASSERT_TRUE(selector.hasSelectedPoint());
    EXPECT_NEAR((selector.getSelectedPointInViewCS() - Vec3f(1, 10, 0)).length(), 0, 0.2);
    // Within five pixels of column 184 the wall fills columns 179 and 180, over 11 rows.
    EXPECT_EQ(points.size(), 2u * 11);
    EXPECT_NEAR(selector.getSelectedDirInGlobalCS().x, 0.095, 0.01);

    EXPECT_TRUE(selector.readPixelsFromBuffer({190, 120}).empty());
    EXPECT_FALSE(selector.hasSelectedPoint());
    EXPECT_EQ(selector.readPixelsFromBuffer({160, 120}, 0).size(), 1u);
}

TEST_F(DepthReading, TheNearestOfTheClosestPixelsWinsUnlessOnlyPointsCount)
{
    view.addNode(square(Probe::Opaque, {-0.5f, 5, 0}, 0.5f, Green));
    view.frame();
    const auto depthAt = [&](int x) {
        selector.readPixelsFromBuffer({x, 120});
        return selector.getSelectedPointInViewCS().y;
    };
    EXPECT_NEAR(depthAt(160), 5, 0.01);
    // The ten pixels closest to column 163 lie within two pixels of it, while the square ends near
    // column 160.
    EXPECT_NEAR(depthAt(163), 10, 0.01) << "the nearer square is within the radius, but not among the closest ten";
    selector.beginUsage(&view.ogl(), true);
    // With true, only scan points count, so the wall is found behind the square.
    EXPECT_NEAR(depthAt(150), 10, 0.01);
}

TEST_F(DepthReading, TheOppositeEdgeOfTheViewIsNoNeighbour)
{
    view.addNode(square(Probe::Opaque, {7.5f, 10, 0}, 1, Green));
    view.frame();
    EXPECT_FALSE(selector.readPixelsFromBuffer({319, 120}).empty());
    // The square lies at the right edge. Pixels left of column 0 must not be taken from the end of
    // a neighbouring row.
    EXPECT_TRUE(selector.readPixelsFromBuffer({0, 120}).empty());
    EXPECT_TRUE(selector.readPixelsFromBuffer({320, 120}).empty());
}

TEST_F(DepthReading, AfterAResizeItWaitsForAFrameOfTheNewSize)
{
    selector.readPixelsFromBuffer({160, 120});
    view.frame();
    view.surface->resize({640, 480});
    view.ogl().onSize(640, 480, false);
    EXPECT_FALSE(selector.readPixelsFromBuffer({320, 240}).empty());
}

TEST_F(DepthReading, APatternTakesItsFirstSquareWithAPoint)
{
    view.addNode(square(Probe::Opaque, {-2.8f, 5, 0}, 0.5f, Green));
    view.frame();
    // The inner square to the right meets the wall; the outer one to the left would meet the nearer square.
    selector.readPixelsInQuadraticPattern({110, 120}, 2, 2, 2, 40, 70);
    EXPECT_NEAR(selector.getSelectedPointInViewCS().y, 10, 0.01);
    selector.readPixelsInQuadraticPattern({110, 120}, 2, 2, 2, 10, 70);
    EXPECT_NEAR(selector.getSelectedPointInViewCS().y, 5, 0.01);
}

TEST_F(DepthReading, UnderALockItReadsOnlyWhatIsThere)
{
    {
        const Yx::AllocMain lock;
        // No read has prepared the depth yet, and none can wait for a frame under the lock.
        EXPECT_TRUE(selector.readPixelsFromBuffer({160, 120}).empty());
    }
    selector.readPixelsFromBuffer({160, 120});
    view.frame();
    const Yx::AllocMain lock;
    EXPECT_FALSE(selector.readPixelsFromBuffer({160, 120}).empty());
}

TEST_F(DepthReading, ABrushReadsWhatIsNewOrAllWhileThePictureChanges)
{
    const auto mask = make<Yx::Image>(320, 240);
    std::ranges::fill(mask->row(130).subspan(170, 20), Rgba8{255, 0, 0, 255});
    std::ranges::fill(mask->row(130).subspan(150, 20), Rgba8{0, 255, 0, 255});
    selector.getBBoxSegment() = {{160, 125, 0}, {400, 135, 0}};
    selector.getBBoxPath() = {{-10, 125, 0}, {400, 135, 0}};
    selector.readPixelsFromBuffer({160, 120});
    view.frame();

    std::vector<Vec3f> points;
    selector.readPixelsFromBuffer(points, mask);
    // The wall ends at column 180, so red, which begins at 170, gives 11 points.
    ASSERT_EQ(points.size(), 11u);
    // The first red pixel's centre lies ten pixels and a half right of the view's middle and as far above it.
    const float pixel = view.camera()->getWidth(10) / 320, offCentre = 10.5f * pixel;
    EXPECT_NEAR((points.front() - Vec3f(offCentre, 10, offCentre)).length(), 0, 1e-4);

    // Keeps the requested frame pending, so the picture counts as changing.
    const BlockRender frameIsDue(&view.ogl(), false);
    view.ogl().redraw();
    selector.readPixelsFromBuffer(points, mask);
    // Columns 150 to 180, green included. The vector is refilled, not extended, or there would be
    // 42.
    EXPECT_EQ(points.size(), 31u);
}

} // namespace
} // namespace Yx3d
