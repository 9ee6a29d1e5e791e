/*
 * Checks how a view opens, works and closes, and what it leaves behind. A view has a render thread
 * between init and shutdown; frames, tasks and callables run there, while the tests wait and look
 * at the results. The tests cover calls without that thread, repeated opening, a change of window
 * and scene, the fonts shared between views, and the queue that feeds the thread.
 */
#include "Probe.h"
#include "model/DlgBase.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/TaskQueue.h"

namespace Yx3d {
namespace {

using BareView = ModelTest;

TEST_F(BareView, WithoutAWindowRefusesWorkInsteadOfWaitingForEver)
{
    const auto view = make<OglViewer>();
    // Without a window no render thread starts. Calls that depend on one must report failure or a
    // neutral value at once, since nobody would ever wake them.
    EXPECT_EQ(view->init(nullptr), Result::Missing);
    EXPECT_EQ(view->getRenderThreadId(), std::thread::id());
    EXPECT_EQ(view->enableOffscreenRendering(8, 8, true), Result::Failed);
    EXPECT_FALSE(view->waitForRenderSleep());
    EXPECT_EQ(view->getNavigationBorderRadius(), -1);
    EXPECT_EQ(view->relevanceInView(1, 1), 1);
    view->update(true);
    EXPECT_EQ(view->shutdown(), Result::Ok);
}

TEST_F(BareView, OpensDrawsAndClosesAgainAndAgain)
{
    const auto view = make<OglViewer>();
    for (const Vec2i size : {Vec2i(64, 48), Vec2i(30, 50)}) {
        const auto surface = make<Yx::OffscreenSurface>(size);
        ASSERT_EQ(view->init(surface), Result::Ok);
        // A second init is refused while the view is open and must not disturb it, as the frame
        // drawn next shows.
        EXPECT_EQ(view->init(surface), Result::ViewBusy);
        view->update(true);
        ASSERT_TRUE(view->waitUntilRefined());
        EXPECT_EQ(surface->getFrame().size, size);

        EXPECT_EQ(view->shutdown(), Result::Ok);
        EXPECT_EQ(view->getRenderThreadId(), std::thread::id());
        EXPECT_FALSE(view->getSceneRoot() || view->getDraw3dInfo() || view->getWnd());
    }
}

TEST_F(BareView, ThatIsDroppedWhileOpenClosesItself)
{
    // The temporary viewer dies at the end of this statement without a shutdown, so its destructor
    // has to end the thread and release the fonts.
    ASSERT_EQ(make<OglViewer>()->init(make<Yx::OffscreenSurface>(Vec2i(8, 8))), Result::Ok);
    EXPECT_TRUE(OglViewer::getAllViews().empty());
    EXPECT_FALSE(_3Models::context()->getFont(0));
}

TEST_F(OneView, CannotBeClosedUnderItsSceneLock)
{
    const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
    // Even a read lock held by the caller makes shutdown refuse, and the scene stays in place.
    EXPECT_EQ(view.ogl().shutdown(), Result::ThreadRunning);
    EXPECT_TRUE(view.ogl().getSceneRoot());
}

TEST_F(OneView, DrawsWithAllEffectsInAnotherWindow)
{
    OglViewer& ogl = view.ogl();
    const auto wall = square(Probe::Points, {0, 5, 0}, 10, Green);
    ogl.setOcclusionPostProcessingMode(OcclusionMode::EyeDomeLighting);
    ogl.setEnableEffect(OglViewer::ShaderEffect::SuperSampling, true);
    view.addNode(wall);
    ASSERT_THAT(view.colorAt({0, 5, 0}), HasColor(Green));

    const auto other = make<Yx::OffscreenSurface>(Vec2i(100, 60));
    ASSERT_EQ(ogl.setWindow(other), Result::Ok);
    const auto scene = make<_3Root>();
    scene->addChild(square(Probe::Points, {0, 5, 0}, 10, Red));
    ogl.setSceneRoot(scene);
    ASSERT_TRUE(ogl.waitUntilRefined());
    const Yx::Frame plain = other->getFrame();
    // This pixel is near the lower right corner of the 100 by 60 window. It is red only if the
    // effects' buffers follow the new size and the new scene replaces the old.
    EXPECT_THAT(plain.at(90, 50), HasColor(Red));

    _3Compass::setDefaultInstanceVisible(scene, true);
    ASSERT_TRUE(ogl.waitUntilRefined());
    EXPECT_GT(countDifferences(other->getFrame(), plain), 0u);
}

TEST_F(TwoViews, ShareFontsUntilTheLastOneCloses)
{
    const auto shared = _3Models::context();
    EXPECT_EQ(left.ogl().getRenderer3D()->get2DFont(), right.ogl().getRenderer3D()->get2DFont());

    left.host->destroyWindow();
    // The fonts live as long as one view is open, whatever the order of closing; holding the
    // context does not keep them.
    EXPECT_TRUE(shared->get2DFont(2));
    right.addNode(square(Probe::Opaque, {0, 5, 0}, 1, Red));
    EXPECT_THAT(right.colorAt({0, 5, 0}), HasColor(Red));

    right.host->destroyWindow();
    EXPECT_FALSE(shared->get2DFont(2));
}

TEST(TaskQueue, MergesWaitingTasksOfOneKindButNoUniqueOnes)
{
    std::string ran;
    const auto task = [&](TaskKind kind, char name) {
        // The name is also the result, so a future tells which task really ran.
        return QueuedTask(kind, [&ran, name] { return ran += name, Result(name); });
    };
    TaskQueue queue;
    queue.push(task(TaskKind::SetupView, 'a'));
    queue.push(task(TaskKind::Unique, 'b'));
    // Task a is still waiting, so c joins it: c never runs, and its future delivers the result of
    // a.
    const auto merged = queue.push(task(TaskKind::SetupView, 'c'));
    queue.push(task(TaskKind::Unique, 'd'));
    QueuedTask running = queue.pop();
    // Task a has been taken out and counts as running, so e cannot join it and gets a place of its
    // own behind b and d.
    queue.push(task(TaskKind::SetupView, 'e'));

    running.execute();
    while (!queue.empty())
        queue.pop().execute();
    EXPECT_EQ(ran, "abde");
    EXPECT_EQ(merged.get(), Result('a'));
}

TEST_F(OneView, ATaskThatThrowsFailsAndTheThreadCarriesOn)
{
    // The error would otherwise open a message box and stop the test.
    const Yx::DlgBaseBlock noMessageBoxes;
    EXPECT_EQ(view.ogl().runOnRenderThread([]() -> Result { throw Yx::LockingException_WaitUnderLock(); }),
              Result::Failed);
    view.addNode(square(Probe::Opaque, {0, 5, 0}, 1, Red));
    EXPECT_THAT(view.colorAt({0, 5, 0}), HasColor(Red));
    EXPECT_EQ(countLogged("Synchronization Error, Operation aborted"), 1u);
    ASSERT_EQ(model->getExceptions().size(), 1u);
    EXPECT_EQ(model->getExceptions()[0].getCode(), Result(0x8005));
}

TEST_F(OneView, CallablesRunWithTheNextFrameAndLeaveNoBindings)
{
    OglViewer& ogl = view.ogl();
    view.frame();
    std::vector<int> ran;
    ogl.queueCallableAsync({[&] {
        ran.push_back(1);
        glBindBuffer(GL_ARRAY_BUFFER, Tgx::generateName(glGenBuffers));
        ogl.queueCallableAsync({[&] { ran.push_back(3); }});
    }});
    // The sum is 2 if the buffer bound by the first callable was unbound again. A binding left
    // behind would add its name, which is at least 1.
    ogl.queueCallableAsync({[&] { ran.push_back(2 + Tgx::getInteger(GL_ARRAY_BUFFER_BINDING)); }});
    view.frame();
    // Queueing alone does not request a frame, so nothing has run yet.
    EXPECT_TRUE(ran.empty());

    ogl.update(true);
    view.frame();
    EXPECT_EQ(ran, (std::vector{1, 2}));
    view.host->destroyWindow();
    // The callable queued from within another waited for a further frame; closing the view runs it
    // instead of dropping it.
    EXPECT_EQ(ran, (std::vector{1, 2, 3}));
}

TEST_F(ModelTest, NavigationSizesFollowTheViewAndSettingsKeepToTheirRanges)
{
    app->navigation().set(Yx::NavigationSettings::RollZone, 1);
    const TestView view({800, 600});
    OglViewer& ogl = view.ogl();
    EXPECT_EQ((std::array{ogl.getNavigationBorderRadius(), ogl.getRollSensitiveAreaRadius(),
                          ogl.getRollSensitiveAreaWidth(), ogl.getRollSensitiveAreaHeight()}),
              (std::array{120, 150, 64, 150}));

    ogl.setAlphaValueOfNavigationCirle(1.7f);
    EXPECT_EQ(ogl.getAlphaValueOfNavigationCirle(), 0.3f);
    // Of these values 0.5 is the largest that is accepted, and neither zero, a negative value nor
    // 0.51 may remain in its place.
    for (const double separation : {0.5, 0.0, -1.0, 0.51})
        ogl.setStereoscopicEyeSeparation(separation);
    EXPECT_EQ(ogl.getStereoscopicEyeSeparation(), 0.5);
}

TEST_F(OneView, ARotationPointSetByHandStays)
{
    // Without an event handler the point can come from this call alone, which also switches the
    // mode to SetByHand.
    view.host->setEventHandler(nullptr);
    view.ogl().setRotationPointManually({1, 2, 3});
    EXPECT_EQ(view.camera()->getRotCenter(), Vec3f(1, 2, 3));
    EXPECT_EQ(app->navigation().get(Yx::NavigationSettings::RotationCenterMode), Yx::NavigationSettings::SetByHand);
}

} // namespace
} // namespace Yx3d
