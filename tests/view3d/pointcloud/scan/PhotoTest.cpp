/*
 * Draws a photo set as a scan's point set in two views, and checks it by reading back pixels and
 * drawing statistics. The fixture paints the image and hands it to a scan that is not loaded yet,
 * so a test can still change the image, the lens or the application's settings before show() loads
 * the scan and adds it. Pixels are then looked up by the point in space that they should show.
 * Some tests also question the node, the shared texture or the subdivision directly.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "support/ViewFixture.h"
#include "view3d/material/TextureGenerator.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/pointcloud/scan/PhotoInfo.h"

namespace Yx3d {
namespace {

constexpr Rgb8 Nothing{0, 0, 0}, Red{200, 0, 0}, Green{0, 200, 0}, Blue{0, 0, 200};

/// The photo hangs at x = 3, and is 3 m wide and 2 m high. Its top left third is red, the rest of its top half green
/// and its bottom half blue.
class Photos : public TwoViews {
protected:
    // The image has 100 pixels to the metre: column c hangs at y = 1.5 - c / 100 and row r at z =
    // 1 - r / 100. So the red ends at y = 0.5 and the blue begins at z = 0.
    Photos()
    {
        for (int y = 0; y < image->getHeight(); ++y) {
            for (int x = 0; x < image->getWidth(); ++x) {
                const Rgb8 color = y >= 100 ? Blue : x < 100 ? Red : Green;
                image->setColor(x, y, {color.r, color.g, color.b, 255});
            }
        }
        for (TestView* view : {&left, &right}) {
            view->host->getVisibilityManager()->setPositionsVisible(false);
            view->lookAt({-2, 0, 0}, {3, 0, 0});
        }
        scan->setPointSet(photo);
    }

    // ASSERT_EQ leaves only this function, so a test goes on after a failed load.
    void show()
    {
        ASSERT_EQ(scan->load(), Result::Ok);
        add(scan);
    }

    Rgb8 colorAt(const Vec3f& point) const
    {
        const Rgba8 color = left.colorAt(point);
        return {color.r, color.g, color.b};
    }

    RenderStat drawn() const
    {
        // The statistics are those of the latest frame, so one is drawn first to take in what the
        // test has just changed.
        left.frame();
        return left.ogl().getDraw3dInfo()->getCurStat();
    }

    const SmartPtr<Yx::Image> image = make<Yx::Image>(300, 200);
    const SmartPtr<Yx::PhotoCamera> lens = make<Yx::PhotoCamera>();
    const SmartPtr<Yx::PhotoData> photo = make<Yx::PhotoData>(image, lens);
    const SmartPtr<Yx::PtSetObject> scan = make<Yx::PtSetObject>();
};

TEST_F(Photos, HangTheRightWayRoundWithTheirHolesOpenAndAPlainBack)
{
    // The hole takes columns 200 to 249 and rows 125 to 174, which puts its middle at y = -0.75
    // and z = -0.5.
    for (int i = 0; i < 50 * 50; ++i)
        image->setColor(200 + i % 50, 125 + i / 50, {});
    app->set(Yx::AppInterface::BackgroundTopColor, {});
    show();
    const auto behind = make<Yx::Sphere>();
    // The eye is at x = -2, 5 before the photo. Its ray through the middle of the hole meets x = 8
    // after twice that way, at y = -1.5 and z = -1, the centre of this sphere.
    behind->set(Yx::Sphere::Position, {8, -1.5, -1});
    add(behind);
    EXPECT_EQ(colorAt({3, 1.4f, 0.9f}), Red);
    EXPECT_EQ(colorAt({3, 0.4f, 0.9f}), Green);
    EXPECT_EQ(colorAt({3, 1.4f, -0.9f}), Blue);
    EXPECT_EQ(colorAt({3, 1.6f, 0}), Nothing);
    EXPECT_NE(colorAt({3, -0.75f, -0.5f}), Nothing);
    EXPECT_NE(colorAt({3, -0.75f, -0.5f}), Blue);

    // Even with culling on, the back has to be drawn, but without the picture's red.
    left.ogl().getRenderer3D()->setBackFaceCulling(true);
    left.lookAt({6, 0, 0});
    EXPECT_NE(colorAt({3, 1.4f, 0.9f}), Red);
    EXPECT_NE(colorAt({3, 1.4f, 0.9f}), Nothing);
}

TEST_F(Photos, MeasureTheirCellsWhereTheyHang)
{
    lens->set(Yx::PhotoCamera::Distance, 2.0);
    show();
    Yx::SyncAll();
    const auto node = dynamicCast<_3PointSet>(left.nodeOf(scan));
    ASSERT_TRUE(node);

    // One focal length wide, the picture spans about 2 atan(1/2) across, which its 200 rows share.
    const double cell = 2 * (2 * std::atan(0.5)) / 200;
    // The expected cell is about 2 * 0.927 / 200 = 0.0093, give or take a twentieth.
    const CellMetrics metrics = node->getPhotoCellMetrics();
    EXPECT_EQ(metrics.photoRefDistance, 2);
    EXPECT_NEAR(metrics.photoCellWidth, cell, 0.05 * cell);
    EXPECT_EQ(metrics.photoCellHeight, metrics.photoCellWidth);
}

TEST_F(Photos, TwoNodesShareOneTextureThatGoesWithTheLast)
{
    show();
    EXPECT_EQ(countDifferences(left.frame(), right.frame()), 0u);
    const auto shared = PhotoInfo::findPhotoAppearance(*photo);
    ASSERT_TRUE(shared);

    // The right view's node still uses the texture, so it must be found after the left one has let
    // go.
    left.nodeOf(scan)->rmAllRefObjects();
    EXPECT_EQ(PhotoInfo::findPhotoAppearance(*photo), shared);
    scan->unload();
    EXPECT_EQ(colorAt({3, 1, 0.5f}), Nothing);
    // colorAt() has drawn the left view without the photo; the right one has to draw too before
    // the texture is looked for.
    right.frame();
    EXPECT_FALSE(PhotoInfo::findPhotoAppearance(*photo));
    scan->load();
    EXPECT_EQ(colorAt({3, 1, 0.5f}), Red);
}

TEST_F(Photos, ACurvedLensIsSubdividedAndALinearOneStaysOneQuad)
{
    app->set(Yx::AppInterface::PhotoSubdivisionLevels, {0, 6});
    app->set(Yx::AppInterface::PhotoSubdivisionTolerance, 1);
    show();
    EXPECT_EQ(drawn().drawnPhotoTiles, 1u);

    lens->set(Yx::PhotoCamera::Distortion, 1.5);
    EXPECT_GT(drawn().drawnPhotoTiles, 8u);
    EXPECT_EQ(drawn().drawnPhotoTiles, drawn().totalPhotoTiles);
    // One quad between the corners would put the edge of the red at y = 0.77.
    const Vec3f edge(photo->createProjector()->unproject({100, 85}));
    ASSERT_NEAR(edge.y, 0.52, 0.01);
    // A step of 6 cm is well below the 25 cm by which a single quad would misplace the edge, so
    // with one quad the second point would still be red.
    EXPECT_EQ(colorAt(edge + Vec3f(0, 0.06f, 0)), Red);
    EXPECT_EQ(colorAt(edge - Vec3f(0, 0.06f, 0)), Green);

    const auto helper = PhotoDrawhelper::create(photo);
    EXPECT_EQ(PhotoSubdivision(*helper, photo->getRect(), 1, 0).getTileCount(0), 1u);
    lens->set(Yx::PhotoCamera::Distortion, 0);
    const auto linear = PhotoDrawhelper::create(photo);
    EXPECT_EQ(PhotoSubdivision(*linear, {0, 0, 299, 199}, 1, 6).getTopLevel(), 0);
    // Level 2 cuts 300 columns into tiles of 75. For 80 to 160 the cuts run from the start of the
    // tile with column 80 to the end of the tile with column 160.
    EXPECT_EQ(PhotoSubdivision(*linear, photo->getRect(), 0, 2).getCuts(PhotoSubdivision::Columns, 2, 80, 160),
              (std::vector{75, 150, 225}));
}

TEST_F(Photos, FromCloseByATextureThatIsTooSmallGivesWayToThePoints)
{
    app->set(Yx::AppInterface::PhotoTextureSize, {32, 32});
    show();
    EXPECT_EQ(drawn().drawnPoints, 0);
    // The eye is now 3.5 from the photo instead of 5.
    left.lookAt({-0.5, 0, 0}, {3, 0, 0});
    EXPECT_EQ(drawn().drawnPoints, 300 * 200);
    // Both points are 3 cm from the edge of the red. One of 32 texels across 3 m would be over 9
    // cm wide, too coarse to part them.
    EXPECT_EQ(colorAt({3, 0.53f, 0.5f}), Red);
    EXPECT_EQ(colorAt({3, 0.47f, 0.5f}), Green);
}

TEST_F(Photos, WithAnOffsetTheyCoverWhatIsJustInFrontOfThem)
{
    show();
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Position, {2.8, 0, -0.5});
    // The ball reaches from x = 2.7 to 2.9, so all of it is in front of the photo.
    ball->set(Yx::Sphere::Radius, 0.1);
    add(ball);
    EXPECT_NE(colorAt({2.8f, 0, -0.5f}), Blue);
    app->set(Yx::AppInterface::PhotoOffset, 0.5);
    left.ogl().update(true);
    EXPECT_EQ(colorAt({2.8f, 0, -0.5f}), Blue);
}

} // namespace
} // namespace Yx3d
