/*
 * Photographs a small synthetic room with PointSetPhotographer and judges the pictures by one
 * sampled pixel in the middle of each quarter. The fixture writes the room to a PLY file, imports
 * it, and shares the photographer, the picture and the log with the tests. A test first calls init
 * with the object to show and the view's size, then chooses the side, then shoots; shoot() leaves
 * its results in image and log. Besides the pictures, the tests check the reported failures and
 * that the compass, the list of viewers and other windows are left as they were.
 */
#include "view3d/embed/PointSetPhotographer.h"

#include "points/PlyFile.h"
#include "points/scan/ScanImport.h"
#include "storage/OverviewMapImage.h"
#include "support/MemoryCloud.h"
#include "support/ViewFixture.h"
#include "view3d/shapes/_3Compass.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::HasSubstr;
using ViewPoint = Yx::IPhotographer::OrthogonalViewPoint;

/// A floor of 4 x 4 metres on the map: red in the south-west quarter, green in the north-east, and empty elsewhere.
/// A blue ceiling hides it from above, and a blue wall stands at its northern edge.
class Photographer : public ModelTest {
protected:
    Photographer()
    {
        // Set before the import, so that whatever looks up the cache folder from then on finds the
        // test's own temporary one.
        setenv("XDG_CACHE_HOME", m_folder.path().c_str(), 1);
        // 200 steps of 0.01 make a side of 2 metres, and 400 make the 4 metres of the ceiling.
        constexpr double Step = 0.01;
        Yx::MemoryCloud room;
        room.addWall(Origin, {Step, 0, 0}, {0, Step, 0}, 200, {255, 0, 0});
        room.addWall(Origin + Vec3d<double>(2, 2, 0), {Step, 0, 0}, {0, Step, 0}, 200, {0, 255, 0});
        room.addWall(Origin + Vec3d<double>(0, 0, 3), {Step, 0, 0}, {0, Step, 0}, 400, {0, 0, 255});
        // Covers x from 0 to 2 and z from 1 to 3, so just the western half of the northern edge.
        // That lets a front view tell left from right.
        room.addWall(Origin + Vec3d<double>(0, 4, 1), {Step, 0, 0}, {0, 0, Step}, 200, {0, 0, 255});
        scans = import(room, "room.ply");
    }

    SmartPtr<Yx::Object> import(const Yx::MemoryCloud& cloud, const char* name)
    {
        // Double precision is needed here: floats near 300,000 lie 1/32 apart, which would swallow
        // the point spacing of 0.01.
        Yx::writeBinaryPly(cloud, m_folder / name, Yx::PlyPrecision::Double);
        return Yx::importPly(*context, m_folder / name);
    }

    // The corners are in metres from Origin. The picture lands in the member image, so a test that
    // still needs the previous one keeps its own pointer first.
    Result shoot(const Vec3f& min, const Vec3f& max, Vec2i size, Vec2i outerSize = {})
    {
        // The float sums are exact for whole and half metres, the offsets used in these tests.
        const Yx::Box box(Vec3f(Origin) + min, Vec3f(Origin) + max);
        return photographer->grabImage(image, log,
                                       {.size = size, .box = box, .boxIsGlobal = true, .outerSize = outerSize});
    }

    /// 'r', 'g' or 'b', or ' ' where the picture shows nothing; from the top left.
    char hueAt(int x, int y) const
    {
        // Alpha is asked first, because an empty pixel is transparent white and its red of 255
        // would otherwise read as 'r'.
        const Rgba8 color = image->getColor(x, y);
        return color.a == 0 ? ' ' : color.r > 128 ? 'r' : color.g > 128 ? 'g' : color.b > 128 ? 'b' : '?';
    }
    std::string quarters() const
    {
        // At 120 x 120 this samples x and y at 30 and 90. A top view of the bare floor gives " g/r
        // ": empty and green in the northern row, red and empty in the southern one.
        const auto [x, y] = image->getSize() / 4;
        return {hueAt(x, y), hueAt(3 * x, y), '/', hueAt(x, 3 * y), hueAt(3 * x, 3 * y)};
    }

    static constexpr Vec3d<double> Origin{200'000, 300'000, 100};
    SmartPtr<Yx::Object> scans;
    const SmartPtr<Yx::IPhotographer> photographer = new PointSetPhotographer;
    SmartPtr<Yx::OverviewMapImage> image;
    String log;

private:
    Yx::TempFolder m_folder;
};

TEST_F(Photographer, ATopViewIsTheCentreOfTheOuterPictureOfTheBox)
{
    ASSERT_EQ(photographer->init(scans, {.viewSize = {120, 120}}), Result::Ok);
    photographer->setCameraOrthoView(ViewPoint::Top);
    // The box ends at 0.5, below the wall's foot at 1 and the ceiling at 3, so the floor is seen.
    ASSERT_EQ(shoot({0, 0, -0.5f}, {4, 4, 0.5f}, {120, 120}), Result::Ok) << log;
    EXPECT_EQ(quarters(), " g/r ");
    const auto outer = image;

    ASSERT_EQ(shoot({0, 0, -0.5f}, {4, 4, 0.5f}, {99, 80}, {120, 120}), Result::Ok) << log;
    ASSERT_EQ(image->getSize(), Vec2i(99, 80));
    // The margins are (120 - 99) / 2 = 10 columns, rounded down, and (120 - 80) / 2 = 20 rows.
    for (int y = 0; y < 80; ++y)
        ASSERT_TRUE(std::ranges::equal(image->row(y), outer->row(y + 20).subspan(10, 99))) << y;

    // Now the box takes in the ceiling at 3, which covers the floor in all four quarters.
    EXPECT_EQ(shoot({0, 0, -0.5f}, {4, 4, 3.5f}, {120, 120}), Result::Ok);
    EXPECT_EQ(quarters(), "bb/bb");
    EXPECT_EQ(log, "");
}

TEST_F(Photographer, OtherSidesAreCutToTheBoxToo)
{
    photographer->init(scans, {.viewSize = {120, 120}, .renderBlocker = true});
    photographer->setCameraOrthoView(ViewPoint::Bottom);
    ASSERT_EQ(shoot({0, 0, -0.5f}, {4, 4, 0.5f}, {120, 120}), Result::Ok) << log;
    // Seen from below, west stays on the left but south moves to the top, so red comes first.
    EXPECT_EQ(quarters(), "r / g");
    photographer->setCameraOrthoView(ViewPoint::Front);
    ASSERT_EQ(shoot({0, -5, -1}, {4, 5, 3}, {120, 120}), Result::Ok) << log;
    // The picture spans x from 0 to 4 and z from -1 to 3. Pixel (30, 30) is therefore x = 1, z =
    // 2, on the wall, while (90, 30) is x = 3, beyond its end.
    EXPECT_EQ(hueAt(30, 30), 'b');
    EXPECT_EQ(hueAt(90, 30), ' ');
}

TEST_F(Photographer, AnEmptyBoxAndAFailedGrabAreReported)
{
    photographer->init(scans, {.viewSize = {120, 120}});
    photographer->setCameraOrthoView(ViewPoint::Top);
    // Without an outer size, an empty box yields no picture. With one, the transparent picture is
    // handed out although the result is Missing too.
    EXPECT_EQ(shoot({10, 10, 0}, {14, 14, 1}, {120, 120}), Result::Missing);
    EXPECT_FALSE(image);
    EXPECT_EQ(shoot({10, 10, 0}, {14, 14, 1}, {100, 100}, {120, 120}), Result::Missing);
    EXPECT_EQ(image->getColor(99, 99), (Rgba8{255, 255, 255, 0}));
    EXPECT_THAT(log.utf8(), HasSubstr("outer image does not contain filled pixels!"));

    EXPECT_EQ(shoot({0, 0, 0}, {4, 4, 1}, {64, 64}), Result::NoPicture) << "that is not the view's size";
    EXPECT_THAT(log.utf8(), testing::EndsWith(" ... stop"));
}

TEST_F(Photographer, ItLeavesNothingBehindAndCanBeDestroyedTwice)
{
    EXPECT_EQ(photographer->init(nullptr, {}), Result::ContextFailed);
    // Destroying after a failed init has to be harmless as well.
    photographer->destroy();
    // The compass's visibility is static state. It is switched on first, so that hiding it in init
    // and restoring it in destroy can both be seen.
    _3Compass::setDefaultInstanceVisible(nullptr, true);
    photographer->init(scans, {.viewSize = {64, 64}});
    EXPECT_FALSE(_3Compass::isDefaultInstanceVisible());
    photographer->destroy();
    photographer->destroy();
    EXPECT_TRUE(_3Compass::isDefaultInstanceVisible());
    EXPECT_TRUE(Yx::BaseViewer::getViewerList().empty());
    EXPECT_EQ(shoot({0, 0, 0}, {4, 4, 1}, {64, 64}), Result::NoPicture);
}

TEST_F(Photographer, ItShowsOnlyItsOwnScansAndLeavesOtherViewsAsTheyWere)
{
    // The annex is a blue floor over x from 2 to 4 and y from 0 to 2, the south-eastern quarter
    // that the room leaves empty. Photographing the whole model shows both.
    const auto annex =
        import(Yx::MemoryCloud().addWall(Origin + Vec3d<double>(2, 0, 0), {0.01, 0, 0}, {0, 0.01, 0}, 200, {0, 0, 255}),
               "annex.ply");
    _3Compass::setDefaultInstanceVisible(nullptr, true);
    TestView window;
    window.lookAt(Origin + Vec3d<double>(2, -4, 2), Origin);
    const Yx::Frame before = window.frame();
    const auto wanted = window.ogl().getPointLoadContext()->getRelevantDataBases();
    ASSERT_FALSE(wanted.empty());

    app->set(Yx::AppInterface::DebugLog, true);
    // Each init follows the last without a destroy between them, so it also has to replace the
    // scans shown before.
    for (const auto& [object, expected] : {std::pair{scans, " g/r "}, {annex, "  / b"}, {model, " g/rb"}}) {
        ASSERT_EQ(photographer->init(object, {.viewSize = {120, 120}, .useGapFilling = true}), Result::Ok);
        photographer->setCameraOrthoView(ViewPoint::Top);
        ASSERT_EQ(shoot({0, 0, -0.5f}, {4, 4, 0.5f}, {120, 120}), Result::Ok) << log;
        EXPECT_EQ(quarters(), expected);
        EXPECT_EQ(window.ogl().getPointLoadContext()->getRelevantDataBases(), wanted);
    }
    // The window is drawn once while the photographer still exists. After destroy, its next frame
    // must match the first one pixel for pixel.
    window.ogl().update(true);
    window.frame();
    photographer->destroy();
    EXPECT_EQ(countLogged("settings:\n  viewSize: 120, 120\n"), 3u);
    EXPECT_EQ(countDifferences(window.frame(), before), 0u);
}

} // namespace
} // namespace Yx3d
