#include "points/PointLoadContext.h"
#include "points/PointLoadHandler.h"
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

    void refine()
    {
        int frames = 0;
        for (frame(); havePC2LoadRequests(); frame()) {
            ASSERT_LT(++frames, 200);
            ASSERT_TRUE(getPointLoadHandler()->waitUntilIdle());
            ASSERT_TRUE(!havePC2LoadRequests() || wakeUps.try_acquire());
        }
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
        EXPECT_LE(octree.loadedBytes(), loader->getMemoryBudget());
    }
    EXPECT_EQ(view.picture(), home);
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

    while (view.wakeUps.try_acquire()) {
    }
    loader->setMemoryBudget(PointLoadHandler::DefaultMemoryBudget);
    ASSERT_TRUE(view.wakeUps.try_acquire_for(60s));
    view.refine();
    EXPECT_FALSE(view.pass());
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
    EXPECT_LE(octree.loadedBytes(), loader->getMemoryBudget());
    loader->setMemoryBudget(PointLoadHandler::DefaultMemoryBudget);
    view.refine();
    EXPECT_EQ(view.picture(), home);
}

} // namespace
} // namespace Yx3d
