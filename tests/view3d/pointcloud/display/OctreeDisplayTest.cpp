/*
 * Draws small coloured walls of points through a real view and reads single pixels back, to pin
 * down what the point cloud display shows, hides, clips, tints and loads. A test adds scans to the
 * model, changes the model, the view or the display, and compares colorAt() with the colour
 * expected at that place. The suites with a parameter repeat the same scene for several cloud
 * forms, while the tests on the bare fixture choose the form themselves. Several changes made
 * outside the object tree, such as a point selection or hidden points, are followed by redraw()
 * before the pixels are read. A few tests also look at the load context and the draw statistics,
 * where a picture alone would prove too little.
 */
#include "CloudTest.h"
#include "model/ClippingBox.h"
#include "model/Shapes.h"
#include "points/PointLoadHandler.h"
#include "points/PtSelectionOctree.h"

namespace Yx3d {
namespace {

using Mat = Mat4d<double>;

// Size is the full edge length: centre {1, 0, 0} with size 2 along x covers x from 0 to 2.
SmartPtr<Yx::ClippingBox> clippingBox(const Vec3& centre, const Vec3& size, int mode)
{
    const auto box = make<Yx::ClippingBox>();
    // The left factor acts first, so the box is scaled about its own origin and then moved. In the
    // other order the centre would be scaled too, and {1, 0, 0} with size 2 would end up at x = 2.
    box->setDTrafoOut(Mat::scaling(size) * Mat::translation(centre));
    box->set(Yx::ClippingBox::Mode, mode);
    return box;
}

/// Shown in the model, so that it clips, but with its frame left out of this view, where it would tint the points.
SmartPtr<Yx::ClippingBox> addUnframed(const TestView& view, SmartPtr<Yx::ClippingBox> box, Yx::Object& parent)
{
    EXPECT_TRUE(parent.addChild(box));
    Yx::SyncAll();
    view.host->setObjectsVisibleHere({box}, false);
    return box;
}

// The comparison is strict, so points at x = 0 stay out. The scans it is used on are added without
// a pose, which makes the x of the scan and that of the world the same.
const Yx::SelectionRegion LeftHalf{.contains = [](const Vec3& point) { return point.x < 0; }, .classify = {}};

// The suffix of each test name is the printed parameter, so the forms have to print as distinct
// names of letters, digits and underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(, EachForm, testing::Values(CloudForm::Grid, CloudForm::Lists, CloudForm::Legacy),
                         testing::PrintToStringParamName());

TEST_P(EachForm, ANearWallHidesAFarOneUntilItsScanIsHiddenOrRemoved)
{
    const auto scan = addScan(wall({}, 1, Red) + wall({0, 1, 0}, 3, Green), GetParam());
    // The red wall ends at x = 0.5 and the green one, a unit behind it, at x = 1.5. So 0.2 must
    // show the near wall, 1.2 the far one and 2.5 neither.
    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Red);
    EXPECT_EQ(colorAt({1.2f, 1, 0.2f}), Green);
    EXPECT_EQ(colorAt({2.5f, 1, 0.2f}), Nothing);

    // Both walls belong to one scan, so hiding it does not uncover the green one: that goes as
    // well.
    view.host->setObjectsVisible({scan}, false);
    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Nothing);
    view.host->setObjectsVisible({scan}, true);
    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Red);

    scan->remove();
    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Nothing);
    // The test still holds the scan and with it the database, so the count can only be zero
    // because the load context let go of it, not because the database died.
    EXPECT_EQ(view.ogl().getPointLoadContext()->getRelevantDataBases().count(scan->getOwnDataBase()), 0u);
}

TEST_P(EachForm, ScansStandWhereTheirPosesAndFoldersPutThemAlsoAtMapCoordinates)
{
    // At 5'400'000 a float has steps of 0.5, wider than this wall of 0.4. Positions squeezed
    // through floats on the way would miss the expected corners.
    const Vec3 site(500'000.3, 5'400'000.2, 300);
    // The half turn about z comes last of all and takes the wall from x = 1 to x = -1 beside the
    // site, which is why it is looked for between -1.2 and -0.8.
    model->setDTrafoOut(Mat::rotation({0, 0, 1}, std::numbers::pi) * Mat::translation(site));
    const auto folder = add(make<Yx::PtSetFolder>());
    folder->setDTrafoOut(Mat::translation({0, 0, 1}));
    // A quarter turn about y takes the wall from x = 1 to z = -1, the folder up to 0, and the pose to x = 1.
    const Mat pose = Mat::rotation({0, 1, 0}, std::numbers::pi / 2) * Mat::translation({1, 0, 0});
    const auto scan = addScan(wall({1, 0, 0}, 0.4, Red), GetParam(), pose, folder);
    Yx::SyncAll();
    view.lookAt(site + Vec3(0, -4, 0), site);

    const Rect ink = Yx::inkBounds(view.frame());
    // The view looks along +y with z up, so the top left corner has the smaller x and the greater
    // z. Right and bottom are compared with the pixel after the corner, hence the + 1.
    const Vec2i topLeft = view.pixelOf({-1.2f, 0, 0.2f}), bottomRight = view.pixelOf({-0.8f, 0, -0.2f});
    EXPECT_NEAR(ink.left, topLeft.x, 2);
    EXPECT_NEAR(ink.top, topLeft.y, 2);
    EXPECT_NEAR(ink.right, bottomRight.x + 1, 2);
    EXPECT_NEAR(ink.bottom, bottomRight.y + 1, 2);

    // Lifting the folder from 1 to 2 moves the wall's centre from z = 0 to z = 1. It then covers
    // 0.8 to 1.2, so the old place must be empty.
    folder->setDTrafoOut(Mat::translation({0, 0, 2}));
    EXPECT_EQ(colorAt({-1, 0, 1}), Red);
    EXPECT_EQ(colorAt({-1, 0, 0}), Nothing);
}

TEST_P(EachForm, SelectedPointsAreYellow)
{
    const auto scan = addScan(wall({}, 2, Blue), GetParam());
    ASSERT_EQ(colorAt({-0.5f, 0, 0}), Blue);

    const auto selection = make<Yx::PtSelectionOctree>();
    selection->select(*scan->getOwnDataBase(), LeftHalf);
    Yx::ScanDataRepository::of(context)->setOctreeSelection(selection);
    redraw();
    // Blue is darker than a selected point may get.
    const Rgb8 selected = colorAt({-0.5f, 0, 0});
    EXPECT_NEAR(selected.r, 76, 1);
    // Red and green have to be exactly equal and blue zero; only the brightness has a tolerance,
    // given by the line before.
    EXPECT_EQ(selected, (Rgb8{selected.r, selected.r, 0}));
    EXPECT_EQ(colorAt({0.5f, 0, 0}), Blue);
}

TEST_P(EachForm, CellBoxesAppearInTheColourOfTheirDepth)
{
    addScan(wall({-1, 0, -0.5}, 1.2, Blue) + wall({1, 0.5, 0.5}, 1.2, Blue), GetParam());
    // The clouds are pure blue, so a fully red pixel can only come from a box line. The count of
    // zero before the switch proves that nothing else in the view is red.
    const auto countRed = [&] {
        return std::ranges::count_if(view.frame().pixels, [](Rgba8 c) { return c.r == 255 && c.g == 0 && c.b == 0; });
    };
    EXPECT_EQ(countRed(), 0);
    view.host->getVisibilityManager()->setOctreeCellBoxesVisible(true);
    redraw();
    EXPECT_GT(countRed(), 100);
}

// The same fixture under another name, because GoogleTest assigns parameters to a suite and not to
// a single test. It leaves out the Legacy form for cases that need the chunked octree or its
// loading.
class ChunkedForms : public EachForm {};
INSTANTIATE_TEST_SUITE_P(, ChunkedForms, testing::Values(CloudForm::Grid, CloudForm::Lists),
                         testing::PrintToStringParamName());

TEST_P(ChunkedForms, ACoarseCloudSharpensByItselfAndThenRests)
{
    // Stripes of 4 cm, which the levels that are always in memory blur.
    Yx::MemoryCloud cloud = wall({}, 8, Red);
    // Stripe 0 runs from x = -0.005 to 0.035 and is green, stripe 1 from there to 0.075 and is
    // red, so the probes at 0.015 and 0.055 below hit the middles. Left of zero an odd index
    // leaves the remainder -1, which counts as true too, so the colours keep alternating.
    for (Yx::SourcePoint& point : cloud.points)
        point.color = int(std::floor(point.position.x / 0.04 + 0.125)) % 2 ? Red : Green;
    view.lookAt({0, -1, 0});

    // The pause has to begin before the scan is added. Otherwise finer levels could arrive before
    // the coarse frame is taken, and there would be nothing left to sharpen.
    std::optional<Yx::PausePointLoading> pause(context->getPointLoadHandler());
    const auto scan = addScan(cloud, GetParam());
    Yx::SyncAll();
    view.ogl().waitForRenderSleep();
    const Yx::Frame coarse = view.surface->getFrame();
    EXPECT_GT(Yx::inkBounds(coarse).width(), 0);
    // Something was drawn although no byte was loaded, so the coarse picture comes from the levels
    // that stay in memory.
    EXPECT_EQ(scan->getOwnDataBase()->getChunkedOctree()->loadedBytes(), 0u);

    // Ending the pause is the only change from here on: no redraw() is called, so the view has to
    // sharpen by itself.
    pause.reset();
    EXPECT_EQ(colorAt({0.015f, 0, 0}), Green);
    EXPECT_EQ(colorAt({0.055f, 0, 0}), Red);
    EXPECT_GT(countDifferences(coarse, view.frame()), coarse.pixels.size() / 2);
    EXPECT_FALSE(view.ogl().getPointLoadContext()->havePC2LoadRequests());
}

TEST_P(ChunkedForms, AViewThatTheLoaderCannotServeMakesNoPassesUntilItCan)
{
    Yx::PointLoadHandler& loader = *view.ogl().getPointLoadContext()->getPointLoadHandler();
    // Far too little for the finer levels. The two assertions below make sure of the state the
    // test is about: the view wants refinement, yet no request is waiting.
    loader.setMemoryBudget(1);
    addScan(wall({}, 2, Blue), GetParam());
    const Yx::Frame coarse = view.frame();
    const SmartPtr<OglViewerPointLoadContext> loads = view.ogl().getPointLoadContext();
    ASSERT_TRUE(loads->isPC2RefinementRequested());
    ASSERT_FALSE(loads->havePC2LoadRequests());

    // Frames such as a tool's show what the view has without looking for it again. Lists look once more, with the
    // depth test between scans that they leave out while the loader is at work.
    redraw();
    view.frame();
    // The counter is read once the view has settled, so that the next redraw must leave it exactly
    // as it is. A view that kept searching in vain would raise it.
    const uint64_t passes = countVisibilityPasses();
    redraw();
    EXPECT_EQ(view.frame().pixels, coarse.pixels);
    EXPECT_EQ(countVisibilityPasses(), passes);

    // No redraw() follows, so the larger budget alone must get the view to ask again and to reach
    // a finer picture.
    loader.setMemoryBudget(Yx::PointLoadHandler::defaultMemoryBudget());
    EXPECT_NE(view.frame().pixels, coarse.pixels);
    EXPECT_FALSE(loads->isPC2RefinementRequested());
}

TEST_P(ChunkedForms, HiddenPointsNeverAppear)
{
    const auto octree = addScan(wall({}, 2, Red), GetParam())->getOwnDataBase()->getChunkedOctree();
    ASSERT_EQ(colorAt({-0.5f, 0, 0}), Red);
    // The probe at -0.5 was red a moment ago, so losing it shows that points already drawn or
    // loaded disappear too, not only those that are loaded later.
    octree->setHidden(selectPoints(*octree, LeftHalf));
    redraw();
    EXPECT_EQ(colorAt({-0.5f, 0, 0}), Nothing);
    EXPECT_EQ(colorAt({0.5f, 0, 0}), Red);
}

TEST_P(ChunkedForms, ClippingBoxesLeaveTheirDifferenceAndFollowTheModel)
{
    // In its own coordinates the wall covers x from -4.5 to -1.5, and the pose moves it to -1.5 to
    // 1.5. Clipping that forgot the pose would compare the wrong numbers and give another row.
    addScan(wall({-3, 0, 0}, 3, Red), GetParam(), Mat::translation({3, 0, 0}));
    // Probes four places from left to right and writes # where the wall is seen, so that ".##."
    // means that only -0.5 and 0.5 are left.
    const auto shown = [&] {
        std::string row;
        for (const float x : {-1.25f, -0.5f, 0.5f, 1.25f})
            row += colorAt({x, 0, 0.1f}) == Red ? '#' : '.';
        return row;
    };
    const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
    // Keeps x from -1 to 1, which drops the two outer probes at -1.25 and 1.25.
    const auto keep = addUnframed(view, clippingBox({}, {2, 2, 2}, Yx::ClippingBox::KeepInside), *folder);
    EXPECT_EQ(shown(), ".##.");
    // Removes x from 0 to 2, so of the two probes that were left the one at 0.5 goes.
    const auto cut = addUnframed(view, clippingBox({1, 0, 0}, {2, 1, 1}, Yx::ClippingBox::RemoveInside), *folder);
    EXPECT_EQ(shown(), ".#..");

    app->set(Yx::AppInterface::GlobalClipping, false);
    EXPECT_EQ(shown(), "####");
    app->set(Yx::AppInterface::GlobalClipping, true);
    keep->setBoxVisible(false);
    EXPECT_EQ(shown(), ".#..") << "a hidden box hides its frame and goes on cutting points away";
    keep->setBoxVisible(true);
    // Shown in the model, the box shows its frame in every view again.
    view.host->setObjectsVisibleHere({keep}, false);
    EXPECT_EQ(shown(), ".#..");
    // As the tree and the command hide a folder: the frames of the boxes in it go with it, and they go on clipping.
    view.host->setObjectsVisible({folder}, false);
    EXPECT_EQ(shown(), ".#..");
    EXPECT_FALSE(keep->isBoxVisible());
    view.host->setObjectsVisible({folder}, true);
    view.host->setObjectsVisibleHere({keep, cut}, false);
    EXPECT_EQ(shown(), ".#..");
    // Now only the cut from 0 to 2 acts, and the probe at -1.25 comes back.
    keep->set(Yx::ClippingBox::Enabled, false);
    EXPECT_EQ(shown(), "##..");
    // The boxes move with their folder: the cut now covers -2 to 0 and takes the two left probes
    // instead of the right ones.
    folder->setDTrafoOut(Mat::translation({-2, 0, 0}));
    EXPECT_EQ(shown(), "..##");
    cut->remove();
    EXPECT_EQ(shown(), "####");
    // The box kept its place in the moved folder and now covers -3 to -1, where only the probe at
    // -1.25 lies.
    keep->set(Yx::ClippingBox::Enabled, true);
    EXPECT_EQ(shown(), "#...");
    folder->remove();
    EXPECT_EQ(shown(), "####");
}

TEST_P(EachForm, ClearViewShowsWhatIsBehindAWall)
{
    addScan(wall({}, 2, Red) + wall({0, 1, 0}, 1, Green), GetParam());
    ASSERT_EQ(colorAt({}), Red);
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
    // In the middle the green wall lies behind the red one and both must add to the pixel. At x =
    // 0.8 the green one, which ends at 0.5, must add nothing.
    redraw();
    const Rgb8 both = colorAt({});
    EXPECT_GT(both.r, 5);
    EXPECT_GT(both.g, 5);
    EXPECT_EQ(colorAt({0.8f, 0, 0}).g, 0);
}

TEST_P(EachForm, ClearViewGrowsDenserWithItsStrengthAndLetsObjectsShineThrough)
{
    addScan(wall({}, 2, Red), GetParam());
    add(make<Yx::Sphere>())->set(Yx::Sphere::Position, {0, 2, 0});
    // Both points lie on the wall, but only the first has the sphere behind it. The other, near
    // the wall's edge at 1, measures the density of the points alone.
    const Vec3f beforeBall(0.02f, 0, 0.02f), beside(0.9f, 0, 0.9f);
    ASSERT_EQ(colorAt(beforeBall), Red);

    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
    changeSettings([](auto& settings) { settings.tomographFactor = 0.4f; });
    const Rgb8 faint = colorAt(beside);
    changeSettings([](auto& settings) { settings.tomographFactor = 1; });
    EXPECT_GT(colorAt(beside).r, faint.r + 10);
    // The wall is red, so green or blue at this place has to come from the sphere shining through.
    EXPECT_GT(colorAt(beforeBall).g + colorAt(beforeBall).b, 0);
}

TEST_F(CloudTest, TheViewKeepsNothingOfRemovedScans)
{
    auto folder = add(make<Yx::PtSetFolder>());
    auto first = addScan(wall({}, 1, Red), CloudForm::Grid, {}, folder);
    auto second = addScan(wall({1, 0, 0}, 1, Green), CloudForm::Legacy, {}, folder);
    const auto chunked = first->getOwnDataBase(), legacy = second->getOwnDataBase();
    // A frame must be drawn first, so that the view has really taken up both clouds and has
    // something to let go of.
    view.frame();

    folder->remove();
    EXPECT_EQ(std::ranges::count_if(view.frame().pixels, std::not_fn(isBlack)), 0);
    // The folder still refers to its children after it has left the model. Only when it is gone
    // can a count of 1 mean that the test holds the last reference to a scan; the databases are
    // then checked the same way once the scans are gone.
    folder.reset();
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 1);
    first.reset();
    second.reset();
    EXPECT_EQ(legacy->getRefCount(), 1);
    EXPECT_EQ(chunked->getRefCount(), 1);
}

TEST_F(CloudTest, AWholeScanTakesTheColourOfItsSelectionOrOfTheColourMode)
{
    const auto folder = add(make<Yx::PtSetFolder>());
    addScan(wall({-1, 0, 0}, 1, Green), CloudForm::Grid, {}, folder);
    addScan(wall({1, 0, 0}, 1, Red));

    // Only the folder is selected, and the tint has to reach the scan inside it. That scan must
    // stay yellow under the forced white, while the unselected one turns white.
    model->setSelection({folder});
    changeSettings([](auto& settings) { settings.forcedColorMode = PointColorMode::White; });
    EXPECT_EQ(colorAt({-1.2f, 0, 0.2f}), (Rgb8{118, 118, 0}));
    EXPECT_EQ(colorAt({1.2f, 0, 0.2f}), (Rgb8{255, 255, 255}));
}

TEST_F(CloudTest, TheProjectCloudComesAndGoesWithItsScansAndItsLayer)
{
    const auto scan = addProjectCloud(wall({}, 1, Red));
    addScan(wall({0, 1, 0}, 3, Green));
    EXPECT_EQ(colorAt({0.2f, 0, 0}), Red);
    EXPECT_EQ(colorAt({1.2f, 1, 0}), Green);
    EXPECT_TRUE(_3OctreeVis::containedInProjectPointCloud(scan));

    display().setViewObject(model);
    EXPECT_EQ(display().getDataBaseListSize(), 2u);
    EXPECT_EQ(view.ogl().getNumberOfPointClouds(PointCloudVersion::PC2), 2);

    // Hidden first and shown last, so that each loop leaves the cloud visible for the next step.
    // While it is hidden the green wall behind it appears at the same pixel.
    for (const bool visible : {false, true}) {
        view.host->getVisibilityManager()->setVisibility(int(Yx::ObjName::ProjectPointCloud), visible);
        view.host->refresh();
        EXPECT_EQ(colorAt({0.2f, 0, 0}), visible ? Red : Green);
    }
    for (const bool visible : {false, true}) {
        view.host->setObjectsVisible({scan}, visible);
        EXPECT_EQ(colorAt({0.2f, 0, 0}), visible ? Red : Green);
    }
    scan->remove();
    EXPECT_EQ(colorAt({0.2f, 0, 0}), Green);

    display().setViewObject(nullptr);
    EXPECT_EQ(colorAt({0.2f, 0, 0}), Nothing);
}

TEST_F(CloudTest, AFolderAsViewObjectShowsItsOwnScansAlone)
{
    const auto folder = add(make<Yx::PtSetFolder>());
    addProjectCloud(wall({}, 0.5, Blue));
    addScan(wall({-1, 0, 0}, 0.5, Red), CloudForm::Grid, {}, folder);
    // Set between the two scans of the folder, so that one is already there and the other joins
    // later. The project cloud and the scan outside the folder must both stay out.
    display().setViewObject(folder);
    addScan(wall({1, 0, 0}, 0.5, Green), CloudForm::Grid, {}, folder);
    addScan(wall({0, 0, 1}, 0.5, Green));
    EXPECT_EQ(colorAt({-1, 0, 0}), Red);
    EXPECT_EQ(colorAt({1, 0, 0}), Green);
    EXPECT_EQ(colorAt({0, 0, 0}), Nothing);
    EXPECT_EQ(colorAt({0, 0, 1}), Nothing);
}

TEST_F(CloudTest, AScanThatGetsAnotherDatabaseShowsThatOne)
{
    const auto scan = addScan(wall({}, 1, Red));
    ASSERT_EQ(colorAt({0.2f, 0, 0}), Red);
    scan->setOwnDataBase(makeDataBase(wall({}, 1, Green), DataBase::Kind::Scan));
    EXPECT_EQ(colorAt({0.2f, 0, 0}), Green);
    // One entry means that the new database replaced the old one instead of being listed beside
    // it.
    EXPECT_EQ(display().getDataBaseListSize(), 1u);
}

TEST_F(CloudTest, LoadingRestsWhileNoCloudIsVisible)
{
    const auto scan = addScan(wall({}, 1, Red));
    for (const bool visible : {false, true}) {
        view.host->setObjectsVisible({scan}, visible);
        view.frame();
        EXPECT_EQ(view.ogl().getPointLoadContext()->isContextEnabled(), visible);
    }
}

TEST_F(CloudTest, ListsReportTheirSizeToTheLoaderForAsLongAsTheyAreKept)
{
    const auto scan = addScan(wall({}, 2, Red), CloudForm::Lists);
    view.frame();
    // Taken from the statistics of the previous frame, the one that view.frame() has just
    // completed.
    const auto points = uint64_t(view.ogl().getDraw3dInfo()->getPrevStat().drawnPoints);
    EXPECT_GT(points, 1000u);
    // At most one point for each pixel of a view of 320 by 240, which is 76,800.
    EXPECT_LE(points, 320u * 240u);
    // A lower bound of 16 bytes for each drawn point: 2,000 points must be reported as 32,000
    // bytes or more.
    EXPECT_GE(view.ogl().getPointLoadContext()->getViewerCacheSize(), 16 * points);

    scan->remove();
    view.frame();
    EXPECT_EQ(view.ogl().getPointLoadContext()->getViewerCacheSize(), 0u);
}

TEST_F(CloudTest, MovingFramesKeepThePointBudgetAndTheRestingOneHasAllPoints)
{
    constexpr int Budget = 2000;
    changeSettings([](auto& settings) { settings.pointBudget = Budget; });
    addScan(wall({}, 8, Red), CloudForm::Lists);
    view.frame();
    const auto drawnPoints = [&] {
        const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
        return view.ogl().getDraw3dInfo()->getCurStat().drawnPoints;
    };
    {
        // Holds back the idle drawing that would complete the picture, so that the counted frame
        // is still a moving one. Its points may be a quarter off the budget, between 1,500 and
        // 2,500.
        const BlockIdleDraw moving(&view.ogl());
        view.lookAt({0.1, -3, 0});
        view.frame();
        EXPECT_NEAR(drawnPoints(), Budget, Budget / 4);
    }
    // The block on idle drawing ended with the scope above, so now the view can fill up. The wall
    // is larger than the view, hence not one black pixel.
    redraw();
    EXPECT_EQ(std::ranges::count_if(view.frame().pixels, isBlack), 0);
    EXPECT_GT(drawnPoints(), 10 * Budget);
}

TEST_F(CloudTest, LegacyLeavesAreClippedAsWholes)
{
    addScan(wall({-3, 0, 0}, 8, Red), CloudForm::Legacy, Mat::translation({3, 0, 0}));
    view.lookAt({0, -10, 0});
    // Keeps x from -0.5 to 4.5, and the next box removes z from 0.5 to 5.5. The probes at 3 and -3
    // stay well clear of these faces, because a leaf is shown or dropped in one piece and its edge
    // does not follow the box.
    addUnframed(view, clippingBox({2, 0, 0}, {5, 10, 10}, Yx::ClippingBox::KeepInside), *model);
    addUnframed(view, clippingBox({0, 0, 3}, {10, 10, 5}, Yx::ClippingBox::RemoveInside), *model);
    EXPECT_EQ(colorAt({3, 0, -3}), Red);
    EXPECT_EQ(colorAt({-3, 0, -3}), Nothing);
    EXPECT_EQ(colorAt({3, 0, 3}), Nothing);
    app->set(Yx::AppInterface::GlobalClipping, false);
    EXPECT_EQ(colorAt({-3, 0, -3}), Red);
}

TEST_F(CloudTest, ALeafBudgetSpreadsALegacyCloudOverFramesThatEndInTheSamePicture)
{
    // Set after the fixture's view was made and before the second one is, since the comparison of
    // idle draws below relies on the two views differing.
    app->set(Yx::AppInterface::LeafPointBudget, 1000);
    TestView limited;
    limited.host->getVisibilityManager()->setPositionsVisible(false);
    limited.lookAt({0, -4, 0});
    addScan(wall({}, 3, Red), CloudForm::Legacy);
    // The budget may change only the number of frames on the way, not a single pixel of the
    // finished picture.
    EXPECT_EQ(countDifferences(limited.frame(), view.frame()), 0u);
    EXPECT_GT(limited.ogl().getDraw3dInfo()->getIdleDraw(), view.ogl().getDraw3dInfo()->getIdleDraw());
}

TEST_F(CloudTest, LegacyLeavesThatHaveLostPointsCanBeShownInRed)
{
    const auto dataBase = addScan(wall({}, 2, Green), CloudForm::Legacy)->getOwnDataBase();
    // The leaves are collected first and changed afterwards, so the walk through the tree is over
    // before points disappear.
    Yx::CollectLeafNodesVisitor collected;
    collected.run(*dataBase->getRootNode());
    for (Yx::OctreeLeaf* leaf : collected.leaves)
        leaf->deletePoints([](const Vec3& point) { return point.x < -0.9; });
    redraw();
    // The wall begins at x = -1, so -0.96 lies in the strip that was deleted. The probe at -0.8
    // keeps its points but shares a leaf with lost ones, and 0.8 belongs to a leaf that lost none.
    EXPECT_EQ(colorAt({-0.96f, 0, 0.5f}), Nothing);
    EXPECT_EQ(colorAt({-0.8f, 0, 0.5f}), Green);

    display().setEnableHighlightOutDatedLeafs(true);
    redraw();
    EXPECT_EQ(colorAt({-0.8f, 0, 0.5f}), (Rgb8{118, 0, 0}));
    EXPECT_EQ(colorAt({0.8f, 0, 0.5f}), Green);
}

TEST_F(CloudTest, TwoViewsEndUpRightWhileAnotherThreadAddsMovesAndRemovesScans)
{
    TestView other;
    addScan(wall({}, 2, Red));
    // This wall stands in front of the red one, so a scan left behind by the thread would show up
    // as green.
    const auto passing = makeDataBase(wall({0, -1, 0}, 2, Green), DataBase::Kind::Scan);
    std::atomic<bool> finished = false;
    // Declared after the database and the flag it uses by reference, so that the thread is joined
    // before they are destroyed.
    std::jthread editor([&] {
        for (int round = 0; round < 20; ++round) {
            const auto scan = make<Yx::PtSetObject>();
            scan->setOwnDataBase(passing->shareOctree(DataBase::Kind::Scan));
            add(scan)->setDTrafoOut(Mat::translation({0.01 * round, 0, 0}));
            scan->remove();
        }
        finished = true;
    });
    // Runs at least once even if the thread has finished already. The moving camera gives the
    // second view a new picture to draw in each step.
    for (int step = 0; !finished || step == 0; ++step) {
        other.lookAt({std::sin(step), -4, 0});
        other.ogl().waitForRenderSleep(true, 1);
    }
    editor.join();

    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Red);
    EXPECT_EQ(other.colorAt({0.2f, 0, 0.2f}).r, Red.r);
    EXPECT_EQ(other.ogl().getNumberOfPointClouds(PointCloudVersion::PC2), 1);
}

TEST_F(CloudTest, AScanOrBoxOnItsWayOutIsNotTakenUpAgainWithOneThatIsAdded)
{
    struct Adder : Yx::Observer {
        // Adds a box while the leaving object is still being taken out, so the display has to
        // handle an addition in the middle of a removal. The new box lies at y = -9, away from the
        // walls, and clips nothing itself.
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            if (change.message == Yx::Message::Leaving) {
                const auto box = clippingBox({0, -9, 0}, {1, 1, 1}, Yx::ClippingBox::RemoveInside);
                Yx::Models::theRoot()->addChild(box);
            }
            return Yx::ExecReturn::Done;
        }
    };
    addScan(wall({0, 1, 0}, 3, Green));
    const auto adder = make<Adder>();
    // Either leaver would betray itself if it were taken up again: the red wall would cover the
    // green one, and the box at y = 9, which keeps only its inside, would clip the green wall
    // away.
    for (const auto& leaver : Yx::ObjectList{addScan(wall({}, 1, Red)),
                                             add(clippingBox({0, 9, 0}, {1, 1, 1}, Yx::ClippingBox::KeepInside))}) {
        leaver->attr(Yx::Object::MessageAttr).addObserver(adder);
        leaver->remove();
    }
    redraw();
    EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Green);
}

TEST_F(CloudTest, AScanFlatAlongXIsDrawnToo)
{
    // Each point has x = 0, so the cloud's bounds have no thickness along that axis. The camera
    // has to look along x, as the wall would be a mere line from the front.
    addScan(Yx::MemoryCloud().addWall({0, -0.5, -0.5}, {0, 0.01, 0}, {0, 0, 0.01}, 100, Red), CloudForm::Lists);
    view.lookAt({4, 0, 0});
    EXPECT_EQ(colorAt({0, 0.2f, 0.2f}), Red);
}

TEST_F(CloudTest, TheDebugPanelsAreDrawnOnlyWhenAskedFor)
{
    addScan(wall({}, 1, Blue), CloudForm::Legacy);
    for (const auto aid : {&OctreeDebugOverlay::debugOverlayEnabled, &OctreeDebugOverlay::renderDebugInfoEnabled}) {
        // Taken anew in each round, so the second panel has to change more than 100 pixels on top
        // of the first, which stays on.
        const Yx::Frame before = view.frame();
        {
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            display().getDebugOverlay().*aid = true;
        }
        EXPECT_GT(countDifferences(before, view.frame()), 100u);
    }
}

} // namespace
} // namespace Yx3d
