/*
 * Opens views on X windows, lets another client destroy those windows and checks that the view
 * falls silent while other views keep drawing. The window is created with the fixture, so SetUp
 * can skip the test when there is no display.
 */
#include "Probe.h"
#include "support/OtherProgram.h"
#include "window/X11Surface.h"

namespace Yx3d {
namespace {

/// Views of windows on the X server, which viewer.WithDisplay provides.
class ViewOfAWindow : public ModelTest {
protected:
    void SetUp() override
    {
        if (!window)
            GTEST_SKIP() << "no display; viewer.WithDisplay runs it on an X server of its own";
    }

    const SmartPtr<Yx::X11Surface> window = Yx::X11Surface::createWindow({64, 48});
};

TEST_F(ViewOfAWindow, WhoseWindowAnotherProgramDestroysDrawsNoMoreAndClosesWhileOthersDrawOn)
{
    const auto view = ModelView::open(window);
    std::atomic<int> frames = 0;
    {
        const AllocScene lock(&view->ogl(), AllocScene::getWriteContext());
        const auto counter = make<Probe>(Probe::Opaque, [&](Draw3dInfo&) { ++frames; });
        counter->setVisible(true);
        view->scene().addChild(counter);
    }
    view->ogl().update(true);
    ASSERT_TRUE(view->waitUntilRefined());
    ASSERT_GT(frames, 0);

    Yx::destroyWindowAsAnotherProgram(window->getWindowId());
    // The view was fully refined before, so no frame is still due and the count must stay as it
    // is.
    const int drawn = frames;
    for (const Vec2i size : {Vec2i(64, 48), Vec2i(80, 60)}) {
        view->resize(size);
        view->ogl().update(true);
        // The render thread still answers and goes to sleep, with the old size as well as a new
        // one; it just draws nothing.
        EXPECT_TRUE(view->ogl().waitForRenderSleep());
    }
    EXPECT_EQ(frames, drawn);
    EXPECT_TRUE(window->isGone());

    TestView other;
    other.addNode(square(Probe::Opaque, {0, 5, 0}, 10, Green));
    EXPECT_THAT(other.colorAt({0, 5, 0}), HasColor(Green));

    view->destroyWindow();
    // A default thread id means that the render thread has ended.
    EXPECT_EQ(view->ogl().getRenderThreadId(), std::thread::id());
    EXPECT_THAT(other.colorAt({0, 5, 0}), HasColor(Green));
}

TEST_F(ViewOfAWindow, WhoseWindowHasGoneBeforeItOpensIsRefused)
{
    Yx::destroyWindowAsAnotherProgram(window->getWindowId());
    EXPECT_THROW(ModelView::open(window), Yx::Exception);
    // The refused view must leave the shared state usable for the next one.
    TestView other;
    other.addNode(square(Probe::Opaque, {0, 5, 0}, 10, Green));
    EXPECT_THAT(other.colorAt({0, 5, 0}), HasColor(Green));
}

} // namespace
} // namespace Yx3d
