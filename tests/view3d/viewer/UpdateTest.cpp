/*
 * Counts frames and notes refinement levels to pin down when a view draws, and checks the scene
 * locks that ask for those frames. Drawing runs on a render thread: a probe records the level
 * there, and the test reads the record after view.frame() has waited for the view to rest. With
 * duringAFrame() a test stops that thread inside the probe, to act while a frame is under way. The
 * later tests use two views, to check nesting, forbidden orders and contention of the locks.
 */
#include "Probe.h"
#include "base/Time.h"
#include "support/Patience.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;

class Updates : public OneView {
protected:
    /// How many frames the view draws for what `action` does, once it has come to rest.
    uint64_t framesFor(const std::function<void()>& action)
    {
        // Lets earlier requests finish before the count is taken, so that they aren't charged to
        // the action.
        view.frame();
        const uint64_t before = ogl.getFrameCount();
        action();
        view.frame();
        return ogl.getFrameCount() - before;
    }

    /// Adds a node that asks for refinement up to that level, and notes the level of each frame.
    void addRefiningNode(int lastLevel)
    {
        // The Points pass gives one entry per frame. A request for redraw at each level below
        // lastLevel makes the view go on, so lastLevel 2 yields 0, 1, 2.
        view.addNode(make<Probe>(Probe::Points, [=, this](Draw3dInfo& info) {
            levels.push_back(info.getIdleDraw());
            times.push_back(Time::now());
            // The exchange clears the flag as it reads it, so one frame is held and the refinement
            // frames after it run through.
            if (std::exchange(holdsNextFrame, false)) {
                frameHeld.set();
                frameMayEnd.wait();
            }
            if (info.getIdleDraw() < lastLevel)
                info.requestRedraw();
        }));
        // The new node's first frames are drawn here and then forgotten, along with the window
        // messages they posted, so a test starts from empty records.
        view.frame();
        levels.clear();
        times.clear();
        while (view.surface->takeMessage()) {
        }
    }

    /// Runs `action` in the middle of a new frame.
    void duringAFrame(const std::function<void()>& action)
    {
        // Set before the update, so that the coming frame sees it. A node from addRefiningNode()
        // must be in the view, or nothing would ever signal frameHeld. The action must not wait
        // for the frame to end, because the frame waits for the action.
        holdsNextFrame = true;
        ogl.update(true);
        frameHeld.wait();
        action();
        frameMayEnd.set();
    }

    OglViewer& ogl = view.ogl();
    // Filled by the probe on the render thread, and read or cleared by tests while the view rests.
    std::vector<int> levels;
    std::vector<double> times;
    bool holdsNextFrame = false;
    Yx::Event frameHeld, frameMayEnd;
};

TEST_F(Updates, OnlyForcedOnesDrawAndOnlyInAVisibleView)
{
    EXPECT_EQ(framesFor([&] { ogl.update(true); }), 1u);
    EXPECT_FALSE(ogl.isFrameDirty());
    EXPECT_EQ(framesFor([&] { ogl.update(false), ogl.updateMoreDetails(false), ogl.updateSecondary(false); }), 0u);
    // An invisible view draws nothing even when forced, but remembers that its picture is out of
    // date.
    EXPECT_EQ(framesFor([&] { ogl.informVisible(false), ogl.update(true), ogl.redraw(), ogl.updateLazy(); }), 0u);
    EXPECT_TRUE(ogl.isFrameDirty());
    EXPECT_EQ(framesFor([&] { ogl.informVisible(true); }), 0u);
}

TEST_F(Updates, UnderABlockBecomeOneFrameWhenTheLastBlockGoes)
{
    // A null viewer blocks all views. The cast gives both list elements the same type, which the
    // deduction of the list needs.
    for (OglViewer* blocked : {&ogl, static_cast<OglViewer*>(nullptr)}) {
        view.frame();
        // The optional lets the outer block end at a chosen moment, after the inner one. The
        // eleven requests made under both then become a single frame.
        std::optional<BlockRender> outer(std::in_place, blocked, true);
        EXPECT_EQ(framesFor([&] {
                      const BlockRender inner(blocked, true);
                      for (int i = 0; i < 10; ++i)
                          ogl.update(true);
                      ogl.redraw();
                  }),
                  0u);
        EXPECT_EQ(framesFor([&] { outer.reset(); }), 1u);
    }
    EXPECT_EQ(framesFor([&] { const BlockRender block(&ogl, true); }), 0u);
    // The temporary block lives until the end of the full expression, so update(false) after the
    // comma still runs under it.
    EXPECT_EQ(framesFor([&] { BlockRender(&ogl, true), ogl.update(false); }), 1u) << "blocked, even this one counts";

    const BlockRender block(&ogl, false);
    EXPECT_EQ(framesFor([&] { ogl.updateLazy(); }), 1u);
}

TEST_F(Updates, UnderABlockARepaintShowsTheLastPictureAgainAndDrawsNoFrame)
{
    const Yx::Frame before = view.frame();
    std::optional<BlockRender> block(std::in_place, &ogl, false);
    // The window was covered meanwhile, and the scene changed.
    view.addNode(square(Probe::Opaque, {0, 4, 0}, 100, Green));
    // A swap without a new frame is the sign that the stored picture was shown again. The green
    // square would fill the view, so a real frame could not match the earlier picture.
    const uint64_t swaps = view.surface->getSwapCount(), frames = ogl.getFrameCount();
    ogl.repaint();
    ASSERT_TRUE(view.surface->waitForSwapCount(swaps + 1, Yx::Patience));
    EXPECT_EQ(ogl.getFrameCount(), frames);
    EXPECT_EQ(countDifferences(view.surface->getFrame(), before), 0u);

    block.reset();
    EXPECT_EQ(framesFor([&] { ogl.repaint(); }), 1u);
    EXPECT_GT(countDifferences(view.frame(), before), 0u);
}

TEST_F(Updates, RefinementStartsAfterTheDelayAndPostsAMessageForEachFrame)
{
    addRefiningNode(3);
    const double start = Time::now();
    ogl.update(true);
    view.frame();

    ASSERT_THAT(levels, ElementsAre(0, 1, 2, 3));
    // Level 0 is drawn at once; the first refinement, at index 1, has to wait at least 0.15
    // seconds from the request.
    EXPECT_GE(times[1] - start, 0.150);
    // Four frames leave three messages, which matches the refinement frames 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view.surface->takeMessage(), (Yx::WindowMessage{0x40A, 5, 6}));
    EXPECT_FALSE(view.surface->takeMessage());
    EXPECT_FALSE(ogl.isFrameDirty());
}

TEST_F(Updates, MoreDetailsGoOnAtTheLevelReachedUnlessThePictureIsOutOfDate)
{
    addRefiningNode(2);
    // The view rests at level 2, so the one extra frame is drawn at 2 and the probe asks for no
    // more.
    ogl.updateMoreDetails(true);
    view.frame();
    EXPECT_THAT(levels, ElementsAre(2));

    levels.clear();
    duringAFrame([&] {
        // Pretends that level 2 is reached already. The forced update makes the picture outdated
        // all the same, so the refinement must start again at 0 after the held frame.
        ogl.getDraw3dInfo()->setIdleDraw(2);
        ogl.update(true);
        ogl.updateMoreDetails(true);
    });
    view.frame();
    EXPECT_THAT(levels, ElementsAre(0, 0, 1, 2));
}

TEST_F(Updates, DetailsThatArriveDuringTheLastFrameAreNotLost)
{
    addRefiningNode(0);
    // With lastLevel 0 the held frame would be the last; the request that arrives during it must
    // bring another one.
    duringAFrame([&] { ogl.updateMoreDetails(true); });
    view.frame();
    EXPECT_THAT(levels, ElementsAre(0, 0));
}

TEST_F(Updates, AnAbortEndsTheRefinementAndABlockOnlySuspendsIt)
{
    addRefiningNode(2);
    duringAFrame([&] {
        // Returns false, since the frame can't end before this action does.
        EXPECT_FALSE(ogl.waitForRenderSleep(true, 3));
        ogl.abortRender();
    });
    view.frame();
    EXPECT_THAT(levels, ElementsAre(0));
    EXPECT_TRUE(ogl.isFrameDirty());

    levels.clear();
    {
        const BlockIdleDraw block(&ogl);
        ogl.update(true);
        view.frame();
        EXPECT_THAT(levels, ElementsAre(0));
    }
    // The levels were not cleared, so the 0 drawn under the block is followed by 1 and 2 alone:
    // the refinement resumes instead of starting over.
    view.frame();
    EXPECT_THAT(levels, ElementsAre(0, 1, 2));
}

TEST_F(Updates, AHoldKeepsBackEvenTheFrameAskedForBeforeItAndDrawsItAtItsEnd)
{
    addRefiningNode(1);
    for (OglViewer* held : {&ogl, static_cast<OglViewer*>(nullptr)}) {
        levels.clear();
        // Declared outside the action, so that the hold outlasts the frame in which it begins.
        std::optional<HoldFrames> hold;
        duringAFrame([&] {
            ogl.update(true);
            hold.emplace(held);
            ogl.update(true);
        });
        view.frame();
        EXPECT_THAT(levels, ElementsAre(0)) << "only the frame under way ends, and no refinement follows it";

        levels.clear();
        // The requests from before and after the start of the hold become one frame of level 0,
        // with its refinement.
        hold.reset();
        view.frame();
        EXPECT_THAT(levels, ElementsAre(0, 1));
    }
}

TEST_F(Updates, AHoldOfAllViewsSuspendsTheRefinementOfEachUntilItsEnd)
{
    const TestView second, third;
    ASSERT_EQ(OglViewer::getAllViews().size(), 3u);
    {
        const HoldFrames hold(nullptr);
        for (const auto& each : OglViewer::getAllViews())
            EXPECT_TRUE(each->isIdleDrawDisabled());
    }
    for (const auto& each : OglViewer::getAllViews())
        EXPECT_FALSE(each->isIdleDrawDisabled());
}

TEST_F(Updates, CopiesOfAnIdleBlockNeverCountBelowZero)
{
    {
        const BlockIdleDraw block(&ogl);
        // Both objects release the block when they go. If the copy didn't count itself, the
        // counter would end at -1, and the next block would raise it just to 0 and disable
        // nothing.
        const BlockIdleDraw copy = block;
    }
    EXPECT_FALSE(ogl.isIdleDrawDisabled());
    const BlockIdleDraw block(&ogl);
    EXPECT_TRUE(ogl.isIdleDrawDisabled());
}

TEST_F(Updates, EachKindOfLockAsksForItsKindOfFrame)
{
    addRefiningNode(1);
    EXPECT_EQ(framesFor([&] { const AllocScene lock(nullptr, AllocScene::getReadContext()); }), 0u);
    framesFor([&] { const AllocScene lock(&ogl, AllocScene::getReadContext()); });
    // A read lock on one view continues at the level reached; the write lock below changes the
    // scene and so starts again at 0. A read lock on all views asked for no frame at all.
    EXPECT_THAT(levels, ElementsAre(1));
    framesFor([&] { const AllocScene lock(&ogl, AllocScene::getWriteContext()); });
    EXPECT_THAT(levels, ElementsAre(1, 0, 1));
}

TEST_F(Updates, APictureThatAReaderOfAllViewsHasCutShortIsFinished)
{
    addRefiningNode(2);
    std::jthread reader;
    duringAFrame([&] {
        reader = std::jthread([] { const AllocScene lock(nullptr, AllocScene::getReadContext()); });
        // The reader can't have the lock while the frame is held, but its request must reach the
        // frame. Letting the frame go sooner could let it end uninterrupted.
        while (!ogl.getDraw3dInfo()->isIdleStopped())
            std::this_thread::yield();
    });
    reader.join();
    view.frame();
    // Only the final level is checked, as the number of frames until then depends on timing.
    EXPECT_EQ(levels.back(), 2);
}

TEST_F(Updates, ADrawResetUnderTheModelLockComesLaterAndLastsOneFrame)
{
    std::vector<bool> resets;
    view.addNode(make<Probe>(Probe::Opaque, [&](Draw3dInfo& info) { resets.push_back(info.getDrawReset()); }));
    view.frame();
    resets.clear();
    {
        const Yx::AllocMain lock;
        ogl.requestDrawReset();
    }
    Yx::SyncAll();
    framesFor([&] { ogl.update(true); });
    // The reset asked for under the lock is drawn when framesFor() first settles the view; the
    // update after it draws without one.
    EXPECT_THAT(resets, ElementsAre(true, false));
}

using SceneLocks = TwoViews;

TEST_F(SceneLocks, NestAndAWriteLockHoldsTheModelToo)
{
    {
        const AllocScene outer(&left.ogl(), AllocScene::getReadContext());
        EXPECT_FALSE(Yx::holdsModelLock());
        // The inner lock asks for more than the outer read lock on the same view, and brings the
        // model lock with it.
        const AllocScene inner(&left.ogl(), AllocScene::getWriteWaitContext());
        EXPECT_TRUE(Yx::holdsModelLock() && Yx::holdsSceneLock());
        EXPECT_TRUE(AllocScene::isViewerLockedByCallingThread(&left.ogl()));
        EXPECT_FALSE(AllocScene::isViewerLockedByCallingThread(&right.ogl()));
    }
    EXPECT_FALSE(Yx::holdsModelLock() || Yx::holdsSceneLock() || AllocScene::areViewersLocked());
}

TEST_F(SceneLocks, InARiskyOrderGiveUpAfterHalfASecond)
{
    left.frame();
    const LockedElsewhere busy(right.ogl());
    EXPECT_FALSE(AllocScene::isOnlyAllocedThread(nullptr));
    {
        const AllocScene held(&left.ogl(), AllocScene::getReadContext());
        const double start = Time::now();
        // The right view is held by another thread while this one holds the left. Waiting without
        // limit in this order could deadlock, so the attempt ends in an exception.
        EXPECT_THROW(AllocScene(&right.ogl(), AllocScene::getReadContext()),
                     Yx::LockingException_GlobalAllocSceneUnderAllocScene);
        EXPECT_GE(Time::now() - start, 0.5);
    }
    left.frame();
    const Yx::AllocMain held;
    EXPECT_THROW(AllocScene(nullptr, AllocScene::getWriteContext()), Yx::LockingException_AllocSceneUnderAllocMain);
    // A constructor that throws gets no destructor call, so it has to undo its own partial locking
    // and its suspension of refinement.
    EXPECT_FALSE(AllocScene::areViewersLocked() || Yx::holdsSceneLock() || right.ogl().isIdleDrawDisabled());
}

TEST_F(SceneLocks, ForbidWaitingForARenderThread)
{
    {
        const AllocScene held(&left.ogl(), AllocScene::getReadContext());
        EXPECT_THROW(AllocScene(&right.ogl(), AllocScene::getReadWaitContext()), Yx::LockingException_WaitUnderLock);
        // Gives the render thread a frame to draw, so that there is something to wait for.
        left.ogl().update(true);
        EXPECT_THROW(left.ogl().waitForRenderSleep(), Yx::LockingException_WaitForRenderSleepUnderAllocScene);
    }
    const Yx::AllocMain held;
    EXPECT_THROW(AllocScene(&left.ogl(), AllocScene::getReadWaitContext()), Yx::LockingException_WaitUnderLock);
}

TEST_F(SceneLocks, UnderContentionTheLastChangeIsAlwaysShown)
{
    constexpr int Writers = 3, Rounds = 30;
    // The probes outlive this function, and closing one view can redraw the other.
    const auto changes = std::make_shared<int>();
    // The probe turns green at the 90th change only, so a view that missed the last one would stay
    // red.
    for (TestView* view : {&left, &right}) {
        view->addNode(make<Probe>(Probe::Opaque, [=](Draw3dInfo& info) {
            drawSquare(info, {0, 5, 0}, 1, *changes == Writers * Rounds ? Green : Red);
        }));
    }
    {
        // Leaving this scope joins the writers, so the colours are read after the last change.
        std::vector<std::jthread> threads;
        for (int writer = 0; writer < Writers; ++writer) {
            threads.emplace_back([&, writer] {
                for (int round = 0; round < Rounds; ++round) {
                    {
                        const AllocScene lock(nullptr, AllocScene::getWriteContext());
                        ++*changes;
                    }
                    // Taken after the write lock has gone, since waiting for a render thread under
                    // a lock throws. Writers 0 and 2 read the right view, writer 1 the left.
                    const AllocScene read(&(writer % 2 ? left : right).ogl(), AllocScene::getReadWaitContext());
                }
            });
        }
    }
    EXPECT_THAT(left.colorAt({0, 5, 0}), HasColor(Green));
    EXPECT_THAT(right.colorAt({0, 5, 0}), HasColor(Green));
}

} // namespace
} // namespace Yx3d
