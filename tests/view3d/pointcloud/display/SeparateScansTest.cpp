// Scans that overlap, found in one joint pass in which each hides from the next what lies behind its samples.

#include "CloudTest.h"
#include "base/Time.h"
#include "points/PointLoadHandler.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

/// What a resting view shows.
struct Shown {
    std::vector<Rgba8> pixels;
    int64_t samples = 0;
};

/// Of all pixels.
double shareOfDifferentPixels(const Shown& a, const Shown& b)
{
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    size_t different = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
        different += a.pixels[i] != b.pixels[i];
    return double(different) / double(a.pixels.size());
}

/// Stops the steady clock while it lives, so that a test can move the loader's clock on.
class StoppedClock {
public:
    StoppedClock() { Kw_1_1::SteadyClock::setManual(true); }
    StoppedClock(const StoppedClock&) = delete;
    ~StoppedClock() { Kw_1_1::SteadyClock::setManual(false); }

    /// Also when the loader's clock has run ahead of the steady one, as after an earlier test in the process.
    void advanceTicks(int64_t milliseconds) const
    {
        const int64_t ahead = int64_t(Yx::pc2_Octree::nextTick()) - Kw_1_1::SteadyClock::nanoseconds() / 1'000'000;
        Kw_1_1::SteadyClock::advance((std::max<int64_t>(ahead, 0) + milliseconds) * 1'000'000);
    }
};

class SeparateScans : public CloudTest {
protected:
    using CloudTest::CloudTest;

    // Where two samples of one depth compete, either may win.
    static constexpr double Ties = 0.0001;

    Shown show(bool sharedDepthTest)
    {
        display().setEnableSharedDepthTest(sharedDepthTest);
        redraw();
        Shown shown{view.frame().pixels};
        const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
        shown.samples = view.ogl().getDraw3dInfo()->getCurStat().drawnPoints;
        return shown;
    }

    /// The frame that a change leads to, for when the loader does not come to rest.
    Yx::Frame drawnNow()
    {
        Yx::SyncAll();
        view.ogl().update(true);
        view.ogl().waitForRenderSleep();
        return view.surface->getFrame();
    }

    static Rgb8 colorIn(const Yx::Frame& frame, Vec2i pixel)
    {
        const Rgba8 color = frame.at(pixel.x, pixel.y);
        return {color.r, color.g, color.b};
    }

    Yx::PointLoadHandler& loader() const { return *view.ogl().getPointLoadContext()->getPointLoadHandler(); }

    // The near wall's scan stands 2 m from the eye, the far wall's 4 m. The near one hides the middle of the far one.
    SmartPtr<Yx::PtSetObject> addNearWall()
    {
        return addScan(wall({0, 2, 0}, 1, Red), CloudForm::Lists, Mat4d<double>::translation({0, -2, 0}));
    }
    SmartPtr<Yx::PtSetObject> addFarWall() { return addScan(wall({0, 1, 0}, 3, Green), CloudForm::Lists); }
    /// On the far wall, behind the middle of the near one.
    static constexpr Vec3f BehindNearWall{0.2f, 1, 0.2f};
};

/// Large enough that the parts of the screen which the tasks take stay several times wider than the rim that a task
/// cannot judge along their edges, however many cores the machine has.
class SeparateScansInALargeView : public SeparateScans {
protected:
    SeparateScansInALargeView() : SeparateScans({960, 720}) {}
};

TEST_F(SeparateScansInALargeView, OneNearerToTheEyeHidesWhatLiesBehindItsSamplesFromTheNext)
{
    addNearWall();
    addFarWall();
    const Shown apart = show(false), shared = show(true);
    EXPECT_EQ(apart.pixels, shared.pixels);

    // What the near wall covers is the far wall's share that the test leaves out, less a rim of a few pixels: as wide
    // as a point's spread, and as the blocks in which large nodes are tested, around the wall and along the edges of
    // the parts of the screen that the tasks take, for a task sees only its own part. On 15 cores about half of it is
    // left out; the parts are smaller where there are more cores.
    const auto nearWall = double(std::ranges::count(shared.pixels, Rgba8{Red.r, Red.g, Red.b, 255}));
    ASSERT_GT(nearWall, 2000);
    const auto left = double(apart.samples - shared.samples);
    EXPECT_GT(left, 0.25 * nearWall);
    EXPECT_LT(left, nearWall);
}

TEST_F(SeparateScans, TheFirstSharpFrameAfterACoarseOneLeavesToTheNextWhatItsTimeBudgetDoesNotAllow)
{
    // With no depth test between them, the scans' passes do not depend on each other; a small point budget makes the
    // frame after a move coarse.
    display().setEnableSharedDepthTest(false);
    changeSettings([](auto& settings) { settings.pointBudget = 2000; });
    constexpr int Scans = 20;
    for (int i = 0; i < Scans; ++i)
        addScan(wall({-1 + 0.5 * (i % 5), 0, -0.6 + 0.4 * (i / 5)}, 0.3, std::array{Red, Green, Blue}[i % 3]),
                CloudForm::Lists);
    view.frame();

    const auto comeToRest = [&](double budget) {
        display().setPassTimeBudget(budget);
        view.lookAt({0.3, -4, 0});
        view.frame();
        const uint64_t before = view.ogl().getFrameCount();
        view.lookAt({0, -4, 0});
        const Yx::Frame shown = view.frame();
        return std::pair(view.ogl().getFrameCount() - before, shown.pixels);
    };
    const auto [framesInOne, pictureInOne] = comeToRest(10);
    // Then each sharp frame has one round of eight scans: the 20 take three frames instead of one.
    const auto [framesInRounds, pictureInRounds] = comeToRest(0);
    EXPECT_EQ(framesInRounds, framesInOne + 2);
    EXPECT_EQ(pictureInRounds, pictureInOne);
    EXPECT_GT(std::ranges::count(pictureInOne, Rgba8{Green.r, Green.g, Green.b, 255}), 1000);
}

TEST_F(SeparateScans, AScanKeptFromEarlierFramesShowsWhatTheOnesThatHidItNoLongerCover)
{
    const auto nearWall = addNearWall();
    addFarWall();
    EXPECT_EQ(colorAt(BehindNearWall), Red);

    // Hidden while another scan still loads: the far wall is up to date and is kept.
    {
        const Yx::PausePointLoading paused(&loader());
        // Just before the far wall, from a station farther from the eye than the far wall's.
        addScan(wall({1.5, -1.1, 0.9}, 1, Blue), CloudForm::Lists, Mat4d<double>::translation({0, 2, 0}));
        drawnNow();
        ASSERT_TRUE(view.ogl().getPointLoadContext()->isPC2RefinementRequested());
        view.host->setObjectsVisible({nearWall}, false);
        EXPECT_EQ(colorIn(drawnNow(), view.pixelOf(BehindNearWall)), Green);
    }
    view.host->setObjectsVisible({nearWall}, true);
    EXPECT_EQ(colorAt(BehindNearWall), Red);

    // Moved behind the far wall, so that the far wall comes first, while the camera stays. Larger points need nothing
    // more from the loader, so that all scans have had a pass with the test between them when the wall moves.
    changeSettings([](auto& settings) { settings.pointSize = 2; });
    view.frame();
    ASSERT_FALSE(view.ogl().getPointLoadContext()->isPC2RefinementRequested());
    nearWall->setDTrafoOut(Mat4d<double>::translation({0, 0.5, 0}));
    EXPECT_EQ(colorAt(BehindNearWall), Green);
    EXPECT_EQ(colorAt({0.2f, 2.5f, 0.2f}), Green);
}

TEST_F(SeparateScans, TheCoarseJobOfAMovingFrameShowsTheSameWithTheDepthTestAsWithout)
{
    changeSettings([](auto& settings) { settings.pointBudget = 4000; });
    addNearWall();
    addFarWall();
    view.frame();
    const BlockIdleDraw moving(&view.ogl());
    view.lookAt({0.05, -4, 0.05});
    const Shown apart = show(false), shared = show(true);
    ASSERT_LT(shared.samples, 20'000);
    EXPECT_EQ(apart.pixels, shared.pixels);
}

TEST_F(SeparateScans, AViewThatTheLoaderCannotServeSettlesWholeAndGoesOnOnceItCan)
{
    loader().setMemoryBudget(1);
    addNearWall();
    addFarWall();
    const Shown coarse = show(false);
    const SmartPtr<OglViewerPointLoadContext> loads = view.ogl().getPointLoadContext();
    ASSERT_TRUE(loads->isPC2RefinementRequested());
    ASSERT_FALSE(loads->havePC2LoadRequests());

    // Later frames, such as a tool's, find what the view shows again: once, with the test between scans, then not at
    // all. Refused levels leave no holes: the nodes that asked for them are drawn.
    const Shown again = show(true);
    EXPECT_LE(again.samples, coarse.samples);
    EXPECT_LT(shareOfDifferentPixels(coarse, again), Ties);
    const uint64_t passes = countVisibilityPasses();
    EXPECT_EQ(show(true).pixels, again.pixels);
    EXPECT_EQ(countVisibilityPasses(), passes);
    EXPECT_TRUE(loads->isPC2RefinementRequested());

    loader().setMemoryBudget(Yx::PointLoadHandler::defaultMemoryBudget());
    const Shown refined = show(true);
    EXPECT_FALSE(loads->isPC2RefinementRequested());
    EXPECT_GT(refined.samples, coarse.samples);
}

/// A cloud that needs nothing more beside a scan that asks for more than the loader has room for.
class KeptCloud : public SeparateScans, public testing::WithParamInterface<CloudForm> {};

TEST_P(KeptCloud, KeepsTheLevelsThatItShowsHoweverLongAnotherLoads)
{
    const SmartPtr<Yx::PtSetObject> cloud =
        GetParam() == CloudForm::Grid ? addProjectCloud(wall({}, 1, Red)) : addNearWall();
    // Beside it and 5 m away, from a station farther still: fine enough to want more once it is nearer.
    constexpr double Spacing = 0.003;
    const auto fine = Yx::MemoryCloud().addWall({0.7, -3, -0.25}, {Spacing, 0, 0}, {0, 0, Spacing}, 167, Blue);
    const auto scan = addScan(fine, CloudForm::Lists, Mat4d<double>::translation({0, 4, 0}));
    // Else a change of the samples' order would give the near wall a pass too.
    display().setEnableSharedDepthTest(false);
    view.frame();
    Yx::ChunkedOctree& kept = *cloud->getDataBase()->getChunkedOctree();
    const size_t shown = kept.loadedBytes();
    ASSERT_GT(shown, 0u);
    size_t loaded = 0;
    for (const auto& octree : Yx::ChunkedOctree::allOpen())
        loaded += octree->loadedBytes();
    loader().setMemoryBudget(loaded);

    // Long after the cloud's pass.
    const StoppedClock clock;
    clock.advanceTicks(3000);
    scan->setDTrafoOut(Mat4d<double>::translation({0, 0.8, 0}));
    view.frame();
    EXPECT_TRUE(view.ogl().getPointLoadContext()->isPC2RefinementRequested());
    EXPECT_EQ(kept.loadedBytes(), shown);

    // A pass of its own, with nothing loaded meanwhile, finds all that it needs.
    const Yx::PausePointLoading paused(&loader());
    kept.setHidden(kept.hidden());
    drawnNow();
    for (size_t chunk = 0; chunk < kept.chunkCount(); ++chunk)
        EXPECT_EQ(int(kept.records().chunkTable[chunk].requestedLevel), int(Yx::pc2_ChunkTableEntry::NoRequest))
            << chunk;
}

INSTANTIATE_TEST_SUITE_P(, KeptCloud, testing::Values(CloudForm::Grid, CloudForm::Lists),
                         testing::PrintToStringParamName());

/// Two views of one model, each close to a wall of its own, 3 m apart: in one project cloud, or as two scans. The
/// first comes to rest while the second loads.
class TwoViewsOfTwoWalls : public SeparateScans, public testing::WithParamInterface<CloudForm> {
protected:
    TwoViewsOfTwoWalls()
    {
        // Fine enough to want more than a coarse picture does from less than a metre away.
        const auto fineWall = [](double x, Rgb8 color) {
            constexpr double Spacing = 0.002, Edge = 0.8;
            return Yx::MemoryCloud().addWall({x - Edge / 2, 0, -Edge / 2}, {Spacing, 0, 0}, {0, 0, Spacing},
                                             int(Edge / Spacing) + 1, color);
        };
        const Yx::MemoryCloud left = fineWall(-1.5, Red), right = fineWall(1.5, Green);
        if (GetParam() == CloudForm::Grid) {
            addProjectCloud(left + right);
        } else {
            addScan(left, CloudForm::Lists);
            addScan(right, CloudForm::Lists);
        }
        resting->lookAt({-1.5, -0.6, 0}, {-1.5, 0, 0});
        view.lookAt({1.5, -3, 0}, {1.5, 0, 0});
    }

    static size_t loadedBytes()
    {
        size_t loaded = 0;
        for (const auto& octree : Yx::ChunkedOctree::allOpen())
            loaded += octree->loadedBytes();
        return loaded;
    }

    std::optional<TestView> resting{std::in_place};
};

TEST_P(TwoViewsOfTwoWalls, AViewAtRestKeepsItsDetailHoweverLongAnotherLoadsAndGivesItUpWhenItCloses)
{
    const Yx::Frame rested = resting->frame();
    view.frame();
    loader().setMemoryBudget(loadedBytes());

    // Long after the resting view's passes, the other comes nearer to its wall and wants more than there is room for.
    // It settles on what there is: the levels that the resting view shows are not its to take.
    const StoppedClock clock;
    clock.advanceTicks(3000);
    view.lookAt({1.5, -0.5, 0}, {1.5, 0, 0});
    view.frame();
    const SmartPtr<OglViewerPointLoadContext> loads = view.ogl().getPointLoadContext();
    ASSERT_TRUE(loads);
    EXPECT_TRUE(loads->isPC2RefinementRequested() && !loads->havePC2LoadRequests());

    {
        // A pass of its own, with nothing loaded meanwhile, finds all that it showed.
        const Yx::PausePointLoading paused(&loader());
        for (const auto& octree : Yx::ChunkedOctree::allOpen())
            octree->setHidden(octree->hidden());
        Yx::SyncAll();
        resting->ogl().update(true);
        resting->ogl().waitForRenderSleep();
        EXPECT_EQ(countDifferences(rested, resting->surface->getFrame()), 0u);
        EXPECT_FALSE(resting->ogl().getPointLoadContext()->isPC2RefinementRequested());
    }

    // It closes a while after that pass.
    clock.advanceTicks(3000);
    resting.reset();
    view.frame();
    EXPECT_FALSE(loads->isPC2RefinementRequested());
}

INSTANTIATE_TEST_SUITE_P(, TwoViewsOfTwoWalls, testing::Values(CloudForm::Grid, CloudForm::Lists),
                         testing::PrintToStringParamName());

/// The sample site from eight stations, each scan in its own octree, seen from inside.
class OverlappingScans : public SeparateScans {
protected:
    OverlappingScans() : SeparateScans({1001, 701})
    {
        site = importSampleSite(*context, {.points = 3'000'000, .stations = 8, .origin = {}},
                                {.octree = Yx::OctreeKind::ChunkedPoints, .projectCloud = false, .progress = {}});
        view.lookAt({6.5, -4.5, 1.7}, {-2, 2, 1});
    }

    SmartPtr<Yx::PtSetFolder> site;
};

TEST_F(OverlappingScans, HideWhatLiesBehindEachOtherAndLeaveThePictureAsItWas)
{
    ASSERT_EQ(display().getDataBaseListSize(), 8u);
    const Shown apart = show(false), shared = show(true);
    EXPECT_LT(shareOfDifferentPixels(apart, shared), Ties);
    EXPECT_LT(shared.samples, apart.samples);
    EXPECT_GT(shared.samples, 500'000);

    // How far the test widens a node depends on the size of a point; other sizes than the default do not shift the
    // lists by half a pixel either.
    for (const float size : {1.0f, 3.0f}) {
        changeSettings([=](auto& settings) { settings.pointSize = size; });
        EXPECT_LT(shareOfDifferentPixels(show(false), show(true)), Ties) << size;
    }
}

TEST_F(OverlappingScans, AHiddenScanHidesNothingOfTheOthersAndComesBackTheSame)
{
    const Shown all = show(true);
    const auto scans = site->collect<Yx::PtSetObject>();
    for (const auto& scan : {scans.front(), scans.back()}) {
        view.host->setObjectsVisible({scan}, false);
        const Shown withoutScan = show(true);
        EXPECT_GT(shareOfDifferentPixels(all, withoutScan), 0.01);
        EXPECT_LT(shareOfDifferentPixels(withoutScan, show(false)), Ties);

        view.host->setObjectsVisible({scan}, true);
        EXPECT_LT(shareOfDifferentPixels(all, show(true)), Ties);
    }
}

} // namespace
} // namespace Yx3d
