#include "points/PointLoadContext.h"
#include "points/PointLoadHandler.h"
#include "points/ShownLevels.h"
#include "support/MemoryCloud.h"
#include "view3d/pointcloud/kernels/VisibilityPass.h"

#include <gtest/gtest.h>

#include <future>
#include <semaphore>

namespace Yx3d {
namespace {

using namespace Yx;
using namespace std::chrono_literals;

/// Looks down on a floor, and draws as a real view does: a frame, then sleep until the loader calls.
class View : public ViewerPointLoadContext {
public:
    static constexpr int Size = 96;
    std::counting_semaphore<> wakeUps{0};

    View(PointLoadHandler* loader, ScanPointOctDataBase* dataBase)
        : ViewerPointLoadContext(loader), m_dataBase(dataBase)
    {
        moveTo(1, 1);
        registerContext();
    }
    ~View() override { unregisterContext(); }

    void moveTo(double x, double y, double height = 0.4)
    {
        m_context.setCameraFrame(Vec3d(x, y, height) - m_dataBase->getPC2Octree()->origin, {1, 0, 0}, {0, -1, 0},
                                 {0, 0, -1});
        cameraStateChanged({});
    }

    /// True when it asked for more.
    bool pass()
    {
        determineVisiblePointsToGrid(m_context, m_dataBase->getPC2Octree(), m_cells.data(), nullptr);
        return m_context.refinementRequested;
    }
    void frame() { setPC2RefinementRequested(pass()); }

    /// Until the loader has answered the latest frame's requests with nothing, or there were none. Returns the frames.
    int refine()
    {
        for (int frames = 1; frames < 200; ++frames) {
            frame();
            if (!getPointLoadHandler()->waitUntilIdle() || !havePC2LoadRequests() || !wakeUps.try_acquire())
                return frames;
        }
        ADD_FAILURE() << "The view does not come to rest.";
        return 0;
    }

    std::vector<Rgba8> picture() const
    {
        std::vector<Rgba8> colors;
        std::ranges::transform(m_cells, std::back_inserter(colors), &pc2_RenderPoint::color);
        return colors;
    }

    DataBases getRelevantDataBases() override { return {m_dataBase}; }

private:
    void updateView() override { wakeUps.release(); }
    PointLoadCameraState getCurrentCameraState() const override { return {}; }

    const SmartPtr<ScanPointOctDataBase> m_dataBase;
    OctreeVisibilityContext m_context{Size, Size, 1.2, 0.05, 100, 4, false};
    std::vector<pc2_RenderPoint> m_cells{Size * Size};
};

SmartPtr<ScanPointOctDataBase> speckledFloor()
{
    MemoryCloud cloud;
    cloud.addWall({}, {0.005, 0, 0}, {0, 0.005, 0}, 600, {});
    for (size_t i = 0; i < cloud.points.size(); ++i)
        cloud.points[i].color = {uint8_t(i * 37), uint8_t(i / 7), uint8_t(i * i)};
    return make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Project,
                                      cloud.octree({.leaves = LeafKind::OctantPath}));
}

struct PointLoading : testing::Test {
    SmartPtr<ScanPointOctDataBase> dataBase = speckledFloor();
    ChunkedOctree& octree = *dataBase->getChunkedOctree();
    SmartPtr<PointLoadHandler> loader = make<PointLoadHandler>();
    View view{loader, dataBase};
};

TEST_F(PointLoading, RefinesToThePictureOfTheWholeCloudWithAPartOfIt)
{
    view.frame();
    const auto preview = view.picture();
    view.refine();
    const auto refined = view.picture();
    const size_t needed = octree.loadedBytes();
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_TRUE(loader->isLoadingDone());
    EXPECT_EQ(view.getLoadCounter(), 0);

    loadCompletely(octree);
    EXPECT_FALSE(view.pass());
    EXPECT_EQ(refined, view.picture());
    EXPECT_NE(refined, preview);
    EXPECT_LT(needed, octree.loadedBytes() / 3);
}

TEST_F(PointLoading, MakesRoomForANewPlace)
{
    view.refine();
    const auto home = view.picture();
    loader->setMemoryBudget(octree.loadedBytes() * 3 / 2);
    for (const auto& [x, y] : {std::pair(2.5, 2.5), {0.5, 2.5}, {2.5, 0.5}, {1.0, 1.0}}) {
        view.moveTo(x, y);
        view.refine();
        EXPECT_FALSE(view.pass());
        EXPECT_LE(octree.loadedBytes(), loader->getMemoryBudget().most);
    }
    EXPECT_EQ(view.picture(), home);
}

TEST_F(PointLoading, KeepsWhatTheViewHasBeenThroughUpToTheMostOfItsBudget)
{
    view.refine();
    const size_t home = octree.loadedBytes();
    const auto loadTicks = [&] {
        std::vector<uint64_t> ticks;
        for (size_t chunk = 0; chunk < octree.chunkCount(); ++chunk)
            ticks.push_back(octree.loadTick(chunk));
        return ticks;
    };
    struct Case {
        PointLoadHandler::MemoryBudget budget;
        bool loadsAgain;
    };
    for (const auto& [budget, loadsAgain] : {Case{{home * 3 / 2, home * 3 / 2}, true}, {{home / 4, home * 4}, false}}) {
        SCOPED_TRACE(budget.least);
        loader->setMemoryBudget(budget);
        view.moveTo(2.5, 2.5);
        view.refine();
        EXPECT_FALSE(view.pass());
        EXPECT_LE(octree.loadedBytes(), budget.most);
        EXPECT_EQ(octree.loadedBytes() > home * 3 / 2, !loadsAgain);

        const auto away = loadTicks();
        view.moveTo(1, 1);
        view.refine();
        EXPECT_FALSE(view.pass());
        EXPECT_EQ(loadTicks() != away, loadsAgain);
    }
}

TEST_F(PointLoading, SettlesWhenTheViewDoesNotFitAndGoesOnWhenItDoes)
{
    loader->setMemoryBudget(50'000);
    view.refine();
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_TRUE(view.pass());
    EXPECT_GT(view.getLoadCounter(), 0);
    EXPECT_TRUE(loader->isLoadingDone());
    EXPECT_LE(octree.loadedBytes(), 50'000u);
    // Coarser, but whole: the nodes that ask for what cannot be had are drawn all the same.
    EXPECT_EQ(std::ranges::count(view.picture(), Rgba8{}), 0);

    while (view.wakeUps.try_acquire()) {
    }
    loader->setMemoryBudget(PointLoadHandler::DefaultMemoryBudget);
    ASSERT_TRUE(view.wakeUps.try_acquire_for(60s));
    view.refine();
    EXPECT_FALSE(view.pass());
}

TEST_F(PointLoading, ARefusalWakesTheViewOnceSoThatItDrawsTheNodesThatAsked)
{
    loader->setMemoryBudget(1);
    ASSERT_TRUE(loader->waitUntilIdle());
    while (view.wakeUps.try_acquire()) {
    }
    view.frame();
    ASSERT_TRUE(loader->waitUntilIdle());
    ASSERT_GT(std::ranges::count(view.picture(), Rgba8{}), 0);

    ASSERT_TRUE(view.wakeUps.try_acquire());
    view.frame();
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_EQ(std::ranges::count(view.picture(), Rgba8{}), 0);
    EXPECT_FALSE(view.wakeUps.try_acquire());
    EXPECT_GT(view.getLoadCounter(), 0);
}

TEST_F(PointLoading, AViewThatDoesNotFitKeepsWhatItShowsWhenTheCameraStirs)
{
    view.refine();
    const size_t needed = octree.loadedBytes();
    loader->setMemoryBudget(needed * 3 / 4);
    ASSERT_TRUE(loader->waitUntilIdle());
    view.refine();
    ASSERT_TRUE(view.pass());

    const auto loadTicks = [&] {
        std::vector<uint64_t> ticks;
        for (size_t chunk = 0; chunk < octree.chunkCount(); ++chunk)
            ticks.push_back(octree.loadTick(chunk));
        return ticks;
    };
    const auto before = loadTicks();
    view.moveTo(1, 1);
    view.refine();
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_EQ(loadTicks(), before);
}

TEST_F(PointLoading, ServesTheLargestFootprintFirstAndEvictsNoChunkInUse)
{
    pc2_ChunkTableEntry* chunks = octree.records().chunkTable;
    const int preview = chunks[0].loadedLevel;
    loader->setMemoryBudget(octree.nextLevelBytes(1));
    for (const auto& [chunk, footprint] : {std::pair(0, 5), {1, 50}, {2, 20}}) {
        chunks[chunk].enter(pc2_Octree::nextTick());
        chunks[chunk].requestFinerLevel(footprint);
    }
    loader->triggerLoadCycle();
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_EQ(chunks[0].loadedLevel, preview);
    EXPECT_EQ(chunks[1].loadedLevel, preview - 1);
    EXPECT_EQ(chunks[2].loadedLevel, preview);

    EXPECT_EQ(octree.evictFinestLevel(1), 0u);
    chunks[1].leave();
    EXPECT_GT(octree.evictFinestLevel(1), 0u);
    EXPECT_EQ(octree.evictFinestLevel(1), 0u);
    EXPECT_EQ(chunks[1].loadedLevel, preview);
}

TEST_F(PointLoading, GivesANodeManyPointsWideTheLevelsThatItSurelyLacksInOneCycle)
{
    pc2_ChunkTableEntry* chunks = octree.records().chunkTable;
    const int preview = chunks[0].loadedLevel;
    struct Case {
        int chunk, footprint, levels;
    };
    const Case cases[] = {{0, 0, 1}, {1, 3, 1}, {2, 4, 2}, {3, 15, 3}};
    ASSERT_GE(octree.chunkCount(), std::size(cases));
    ASSERT_GT(preview, 3);
    for (const Case& c : cases)
        chunks[c.chunk].requestFinerLevel(c.footprint);
    loader->triggerLoadCycle();
    ASSERT_TRUE(loader->waitUntilIdle());
    for (const Case& c : cases)
        EXPECT_EQ(chunks[c.chunk].loadedLevel, preview - c.levels) << c.footprint;
}

TEST_F(PointLoading, KeepsTheDetailOfAChunkThatAPassIsStillGoingThrough)
{
    pc2_Octree& records = octree.records();
    pc2_ChunkTableEntry* chunks = records.chunkTable;
    const auto preview = chunks[0].loadedLevel.load();
    const auto passThrough = [&](int chunk, uint64_t tick, uint8_t finest) {
        chunks[chunk].enter(tick);
        chunks[chunk].noteFinestUse(tick, finest);
        chunks[chunk].leave();
    };
    const auto serve = [&] {
        loader->triggerLoadCycle();
        ASSERT_TRUE(loader->waitUntilIdle());
    };

    // Chunk 0 is shown in detail, and the budget has room for either chunk's detail but not for both.
    chunks[0].requestFinerLevel(2);
    serve();
    ASSERT_EQ(chunks[0].loadedLevel, preview - 1);
    loader->setMemoryBudget(std::max(octree.loadedBytes(), octree.nextLevelBytes(1)));
    const uint64_t first = pc2_Octree::nextTick();
    passThrough(0, first, preview - 1);
    records.lastPassTick = first;

    // The next pass has been through a part of chunk 0 that shows the coarse level only, and is yet to go through the
    // rest. Chunk 1 asks for more, however large its nodes look.
    const uint64_t second = pc2_Octree::nextTick();
    passThrough(0, second, preview);
    chunks[1].enter(second);
    chunks[1].requestFinerLevel(20);
    chunks[1].leave();
    serve();
    EXPECT_EQ(chunks[0].loadedLevel, preview - 1);
    EXPECT_EQ(chunks[1].loadedLevel, preview);

    // Once that pass is over, chunk 0 has shown only the coarse level, and its detail goes to chunk 1, whose refused
    // request still stands.
    records.lastPassTick = second;
    serve();
    EXPECT_EQ(chunks[0].loadedLevel, preview);
    EXPECT_EQ(chunks[1].loadedLevel, preview - 1);
}

TEST_F(PointLoading, AStalledViewWhosePassRanIntoACycleIsServedOnceThePassEndsAndTheOtherViewHasGone)
{
    pc2_Octree& records = octree.records();
    pc2_ChunkTableEntry* chunks = records.chunkTable;
    ShownLevels& shown = *records.shownLevels;
    const auto preview = chunks[0].loadedLevel.load();
    const auto serve = [&] {
        loader->triggerLoadCycle();
        ASSERT_TRUE(loader->waitUntilIdle());
    };
    const auto drain = [&] {
        while (view.wakeUps.try_acquire()) {
        }
    };
    // Another view shows chunk 0 in detail, and the budget has room for either chunk's detail but not for both.
    chunks[0].requestFinerLevel(2);
    serve();
    ASSERT_EQ(chunks[0].loadedLevel, preview - 1);
    loader->setMemoryBudget(std::max(octree.loadedBytes(), octree.nextLevelBytes(1)));
    const auto passOfOther = [&] {
        const uint64_t tick = pc2_Octree::nextTick();
        shown.settle();
        chunks[0].enter(tick);
        chunks[0].noteFinestUse(tick, preview - 1);
        chunks[0].leave();
        records.lastPassTick = tick;
        return shown.hold(tick);
    };
    // The view's pass asks for chunk 1's detail.
    const auto passOfView = [&] {
        const uint64_t tick = pc2_Octree::nextTick();
        chunks[1].enter(tick);
        chunks[1].requestFinerLevel(20);
        chunks[1].leave();
        return tick;
    };
    const auto endFrame = [&](uint64_t pass) {
        records.lastPassTick = pass;
        view.setPC2RefinementRequested(true);
        ASSERT_TRUE(loader->waitUntilIdle());
    };
    ShownLevels::Hold other = passOfOther();
    endFrame(passOfView());
    ASSERT_EQ(chunks[1].loadedLevel, preview);
    ASSERT_FALSE(view.havePC2LoadRequests());
    drain();

    // The other view draws once more and closes. The view draws again meanwhile, and a cycle runs while its pass is
    // still going through the octree: the other view's pass is the latest, so chunk 0 is still in use.
    other = passOfOther();
    other.reset();
    const uint64_t pass = passOfView();
    serve();
    EXPECT_EQ(chunks[1].loadedLevel, preview);

    // Once the pass is over, nothing shows chunk 0's detail: it goes to chunk 1, and the view hears of it.
    endFrame(pass);
    EXPECT_EQ(chunks[0].loadedLevel, preview);
    EXPECT_EQ(chunks[1].loadedLevel, preview - 1);
    EXPECT_TRUE(view.wakeUps.try_acquire());
}

/// What another view does that leaves the room for which a view sleeps.
enum class LettingGo { HidesTheScan, MovesAway };

struct PointLoadingBesideAView : PointLoading, testing::WithParamInterface<LettingGo> {};

TEST_P(PointLoadingBesideAView, ThatLetsGoOfWhatItShowedServesTheViewThatWaitsForItsRoom)
{
    pc2_Octree& records = octree.records();
    pc2_ChunkTableEntry* chunks = records.chunkTable;
    ShownLevels& shown = *records.shownLevels;
    const auto preview = chunks[0].loadedLevel.load();
    View other(loader, dataBase);
    const auto passThrough = [&](int chunk, uint8_t finest, bool asks) {
        const uint64_t tick = pc2_Octree::nextTick();
        shown.settle();
        chunks[chunk].enter(tick);
        chunks[chunk].noteFinestUse(tick, finest);
        if (asks)
            chunks[chunk].requestFinerLevel(20);
        chunks[chunk].leave();
        records.lastPassTick = tick;
        return tick;
    };

    // The other view shows chunk 0 in detail, and the budget has room for either chunk's detail but not for both.
    chunks[0].requestFinerLevel(2);
    loader->triggerLoadCycle();
    ASSERT_TRUE(loader->waitUntilIdle());
    ASSERT_EQ(chunks[0].loadedLevel, preview - 1);
    loader->setMemoryBudget(std::max(octree.loadedBytes(), octree.nextLevelBytes(1)));
    ShownLevels::Hold ofOther = shown.hold(passThrough(0, preview - 1, false));

    // The view asks for chunk 1's detail, finds no room, draws once more what it has and sleeps.
    const ShownLevels::Hold ofView = shown.hold(passThrough(1, preview, true));
    view.setPC2RefinementRequested(true);
    ASSERT_TRUE(loader->waitUntilIdle());
    ASSERT_EQ(chunks[1].loadedLevel, preview);
    ASSERT_FALSE(view.havePC2LoadRequests());
    while (view.wakeUps.try_acquire()) {
    }

    // The other view's next frame, which asks for nothing, no longer shows chunk 0's detail.
    ofOther.reset();
    if (GetParam() == LettingGo::MovesAway) {
        other.moveTo(2.5, 2.5);
        ofOther = shown.hold(passThrough(2, preview, false));
    }
    other.setPC2RefinementRequested(false);
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_EQ(chunks[0].loadedLevel, preview);
    EXPECT_EQ(chunks[1].loadedLevel, preview - 1);
    EXPECT_TRUE(view.wakeUps.try_acquire());
}

INSTANTIATE_TEST_SUITE_P(Views, PointLoadingBesideAView, testing::Values(LettingGo::HidesTheScan, LettingGo::MovesAway),
                         [](const auto& info) {
                             return info.param == LettingGo::HidesTheScan ? "HidesTheScan" : "MovesAway";
                         });

TEST_F(PointLoading, KeepsWhatAViewShowsAgainWithoutAPassUntilItsNextPass)
{
    pc2_Octree& records = octree.records();
    pc2_ChunkTableEntry& shownChunk = records.chunkTable[0];
    const auto preview = shownChunk.loadedLevel.load();
    const auto serve = [&] {
        loader->triggerLoadCycle();
        ASSERT_TRUE(loader->waitUntilIdle());
    };
    shownChunk.requestFinerLevel(2);
    serve();
    ASSERT_EQ(shownChunk.loadedLevel, preview - 1);
    const uint64_t shown = pc2_Octree::nextTick();
    shownChunk.enter(shown);
    shownChunk.noteFinestUse(shown, preview - 1);
    shownChunk.leave();
    records.lastPassTick = shown;

    // Another octree asks for as much, long after that pass, when there is room for only one of them.
    const auto otherBase = speckledFloor();
    pc2_Octree& other = otherBase->getChunkedOctree()->records();
    loader->setMemoryBudget(octree.loadedBytes());
    const auto passOfOther = [&](uint64_t tick) {
        other.chunkTable[0].enter(tick);
        other.chunkTable[0].requestFinerLevel(2);
        other.chunkTable[0].leave();
        other.lastPassTick = tick;
    };
    const uint64_t later = shown + 3000;
    records.keepUses(shown, later);
    passOfOther(later + 1);
    serve();
    EXPECT_EQ(shownChunk.loadedLevel, preview - 1);
    EXPECT_EQ(other.chunkTable[0].loadedLevel, preview);

    // The next pass shows something else.
    records.lastPassTick = later + 2;
    passOfOther(later + 3);
    serve();
    EXPECT_EQ(shownChunk.loadedLevel, preview);
    EXPECT_EQ(other.chunkTable[0].loadedLevel, preview - 1);
}

TEST_F(PointLoading, AViewHoldsTheLevelsThatItsPassReadWhateverPassesOfOthersWriteLater)
{
    pc2_ChunkTableEntry* chunks = octree.records().chunkTable;
    ShownLevels& shown = *octree.records().shownLevels;
    const auto passThrough = [&](std::initializer_list<std::pair<int, uint8_t>> read) {
        const uint64_t tick = pc2_Octree::nextTick();
        shown.settle();
        for (const auto& [chunk, level] : read) {
            chunks[chunk].enter(tick);
            chunks[chunk].noteFinestUse(tick, level);
            chunks[chunk].leave();
        }
        return tick;
    };
    const auto levels = [&] {
        std::vector<uint8_t> first = shown.finestLevels();
        first.resize(4);
        return first;
    };
    constexpr uint8_t None = ShownLevels::NotShown;
    ASSERT_GE(octree.chunkCount(), 4u);

    ShownLevels::Hold resting = shown.hold(passThrough({{0, 3}, {1, 4}}));
    EXPECT_EQ(levels(), (std::vector<uint8_t>{3, 4, None, None}));
    // Another view's pass reads a coarser level of a chunk that both show, and one more chunk; its own is held later.
    const uint64_t other = passThrough({{1, 6}, {2, 5}});
    EXPECT_EQ(levels(), (std::vector<uint8_t>{3, 4, None, None}));
    ShownLevels::Hold moving = shown.hold(other);
    EXPECT_EQ(levels(), (std::vector<uint8_t>{3, 4, 5, None}));

    // Each view lets go before its next pass.
    moving.reset();
    moving = shown.hold(passThrough({{3, 2}}));
    EXPECT_EQ(levels(), (std::vector<uint8_t>{3, 4, None, 2}));
    resting.reset();
    EXPECT_EQ(levels(), (std::vector<uint8_t>{None, None, None, 2}));
}

TEST_F(PointLoading, APauseADisabledContextAndABlockEachHoldTheirPartBack)
{
    {
        const PausePointLoading pause(loader);
        view.frame();
        EXPECT_FALSE(PointLoadDoneHandler(loader).waitForNextChangeToLoadingDone(20, 0));
        EXPECT_GT(view.getLoadCounter(), 0);
        view.setContextEnabled(false);
    }
    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_EQ(octree.loadedBytes(), 0u);
    {
        const BlockPointLoadingRenderUpdates block(loader);
        view.setContextEnabled(true);
        ASSERT_TRUE(loader->waitUntilIdle());
        EXPECT_GT(octree.loadedBytes(), 0u);
        EXPECT_FALSE(view.wakeUps.try_acquire());
    }
    ASSERT_TRUE(view.wakeUps.try_acquire_for(60s));

    PointLoadDoneHandler done(loader);
    view.refine();
    EXPECT_TRUE(done.waitForNextChangeToLoadingDone(60'000, 1));
}

TEST_F(PointLoading, RacesTwoMovingViewsUnderASmallBudget)
{
    view.refine();
    const auto home = view.picture();
    loader->setMemoryBudget(octree.loadedBytes() / 2);

    const auto roam = [&](double pace) {
        View rover(loader, dataBase);
        for (int step = 0; step < 150; ++step) {
            rover.moveTo(1.5 + std::sin(step * pace), 1.5 + std::cos(step * pace), 0.3 + step % 5 * 0.1);
            rover.frame();
        }
    };
    auto other = std::async(std::launch::async, roam, 0.05);
    roam(0.11);
    other.get();

    ASSERT_TRUE(loader->waitUntilIdle());
    EXPECT_LE(octree.loadedBytes(), loader->getMemoryBudget().most);
    loader->setMemoryBudget(PointLoadHandler::DefaultMemoryBudget);
    view.refine();
    EXPECT_EQ(view.picture(), home);
}

} // namespace
} // namespace Yx3d
