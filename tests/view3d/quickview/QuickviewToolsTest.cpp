/*
 * Plays mouse, wheel and keyboard input to the quick view's tools and checks what they make of it.
 * Recording handlers stand in as the tool or as the navigation beneath it and note the events that
 * reach them. Time moves only where a test advances the clock, so a delayed click comes when the
 * test lets it and can be timed exactly. A tool marked temporary sits on top of the regular
 * handler, which takes over again when the tool ends, so that regular handler must be set first.
 * The circle and ellipse tests compute outlines directly from points.
 */
#include "Recorder.h"
#include "model/Models.h"
#include "view3d/interaction/User.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"
#include "window/Keys.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

/// Notes its delayed clicks.
class ClickRecorder : public BaseQuickviewSelectionHandler {
public:
    ClickRecorder() : BaseQuickviewSelectionHandler(0) {}
    bool OnLButtonDownDelayed(unsigned, Vec2i point) override
    {
        // The time is noted on arrival, so a test can compare it with the moment of the press.
        events.push_back({"down", point, Yx::Timer::now()});
        return true;
    }
    bool OnLButtonUpDelayed(unsigned, Vec2i point) override
    {
        events.push_back({"up", point, Yx::Timer::now()});
        return true;
    }
    bool OnRButtonUp(unsigned flags, Vec2i point) override
    {
        // The base class goes first, and only a right click that it doesn't use up is noted.
        if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point))
            return true;
        events.push_back({"right", point, Yx::Timer::now()});
        return true;
    }

    struct Event {
        std::string kind;
        Vec2i point;
        double time;
    };
    std::vector<Event> events;
};

/// Notes what reaches the viewer's own navigation.
class NavigationRecorder : public Yx::EventHandler {
public:
    NavigationRecorder() : EventHandler(0) {}
    // Each of the three answers true, which marks the event as handled.
    bool OnLButtonDown(unsigned, Vec2i point) override { return note("down", point); }
    bool OnLButtonUp(unsigned, Vec2i point) override { return note("up", point); }
    bool OnMouseMove(unsigned, Vec2i point) override { return note("move", point); }

    // Writes an event as one string, such as "down 50,60", so that a whole sequence compares in
    // one expectation.
    bool note(const char* kind, Vec2i point)
    {
        events.push_back(std::string(kind) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
        return true;
    }
    std::vector<std::string> events;
};

/// Somebody at a quick view.
class QuickviewUser : public User {
protected:
    QuickviewUser() : User(Yx::ViewerRole::QuickView)
    {
        // `recorder` has its own initializer and so exists before this body runs, although it is
        // declared further down.
        app = recorder;
        Yx::Models::the()->setAppInterface(app);
    }

    const SmartPtr<RecordingApp> recorder = make<RecordingApp>();
};

TEST_F(QuickviewUser, AClickActsATenthOfASecondAfterPressAndReleaseAndShiftNavigates)
{
    use<ClickRecorder>();
    auto* tool = static_cast<ClickRecorder*>(handler().get());
    const double start = Yx::Timer::now();
    moveTo({50, 60});
    press(Left);
    clock.advance(0.05);
    release(Left);
    // Only 0.05 has passed since the press, so not even the press has been handed on.
    EXPECT_TRUE(tool->events.empty());
    clock.advance(0.2);
    ASSERT_EQ(tool->events.size(), 2u);
    EXPECT_EQ(tool->events[0].kind, "down");
    // Press and release are each delayed by the same 0.101: the press at 0 arrives at 0.101, the
    // release at 0.05 arrives at 0.151. The gap between them is kept.
    EXPECT_NEAR(tool->events[0].time - start, 0.101, 1e-9);
    EXPECT_EQ(tool->events[1].kind, "up");
    EXPECT_NEAR(tool->events[1].time - start, 0.151, 1e-9);
    EXPECT_EQ(tool->events[1].point, Vec2i(50, 60));

    // With Shift held the camera turns instead.
    const Vec3f before = view.camera()->extractCamDir();
    press(Yx::Key::Shift);
    EXPECT_TRUE(tool->isNavigationActive());
    drag({200, 150}, {260, 150});
    // Advanced while Shift is still down and for longer than the delay, so a click held back
    // during the drag would have turned up in the count below.
    clock.advance(0.3);
    release(Yx::Key::Shift);
    EXPECT_EQ(tool->events.size(), 2u);
    EXPECT_GT((view.camera()->extractCamDir() - before).length(), 1e-3f);
    EXPECT_FALSE(tool->isNavigationActive());
}

TEST_F(QuickviewUser, EscapeIsARightClickAtTheCornerAndSamePointsAreCloserThanThreePixels)
{
    use<ClickRecorder>();
    auto* tool = static_cast<ClickRecorder*>(handler().get());
    moveTo({30, 40});
    tap(Yx::Key::Escape);
    ASSERT_EQ(tool->events.size(), 1u);
    EXPECT_EQ(tool->events[0].kind, "right");
    // The mouse is at (30, 40), so the point shows that Escape doesn't use the mouse position.
    EXPECT_EQ(tool->events[0].point, Vec2i(0, 0));

    // Sets the point that `isSamePoint` compares with. (102, 98) is about 2.83 away and counts as
    // the same; exactly 3 away, along either axis, no longer does.
    click({100, 100});
    EXPECT_TRUE(tool->isSamePoint({102, 98}));
    EXPECT_FALSE(tool->isSamePoint({103, 100}));
    EXPECT_FALSE(tool->isSamePoint({100, 97}));
}

TEST_F(QuickviewUser, EscapeInIdentificationAndWhiteBalancingLeavesTheSelectionAlone)
{
    // The ball behind fills the view to its corners, so that a click at the corner would select it.
    const auto behind = addBall({0, 5, 0}, 12);
    const auto chosen = addBall({0, -5, 0}, 0.5);
    const std::vector<SmartPtr<Yx::EventHandler>> tools{make<QuickviewIdentifyObjectsHandler>(),
                                                        make<QuickviewManualWhiteBalancingHandler>()};
    for (const auto& tool : tools) {
        // Set anew for each tool, so that the second starts from the same selection whatever the
        // first did.
        model->setSelection({chosen});
        // Only a temporary tool has a handler to give way to, which is what the check after Escape
        // looks for.
        tool->setTemporary(true);
        view.host->setEventHandler(tool);
        moveTo(Middle);
        tap(Yx::Key::Escape);
        EXPECT_NE(handler().get(), tool.get()) << "Escape ends the tool";
        const auto selection = model->getSelectionList();
        ASSERT_EQ(selection.size(), 1u);
        EXPECT_EQ(selection.front().get(), chosen.get());
        EXPECT_NE(selection.front().get(), behind.get());
    }
}

TEST_F(QuickviewUser, TheViewersNavigationGetsTheReleaseOfAStillClickAndTheWholeOfADrag)
{
    const auto navigation = make<NavigationRecorder>();
    // Installed before the tool, so that it is the handler the tool passes events on to.
    view.host->setEventHandler(navigation);
    const auto tool = make<QuickviewIdentifyObjectsHandlerBase>();
    tool->setTemporary(true);
    view.host->setEventHandler(tool);

    // The calls go straight to the tool, so what the recorder notes can only have been passed on
    // by it.
    tool->OnLButtonDown(Yx::MouseFlag::LeftButton, {50, 60});
    tool->OnLButtonUp(0, {50, 60});
    // The press is held back, as it might still become a drag; without movement navigation gets
    // the release alone.
    EXPECT_THAT(navigation->events, testing::ElementsAre("up 50,60"));

    navigation->events.clear();
    tool->OnLButtonDown(Yx::MouseFlag::LeftButton, {50, 60});
    tool->OnMouseMove(Yx::MouseFlag::LeftButton, {55, 60});
    tool->OnMouseMove(Yx::MouseFlag::LeftButton, {60, 60});
    tool->OnLButtonUp(0, {60, 60});
    // The first move settles that this is a drag: the press is handed over late, with its own
    // point (50, 60), and the moves and the release follow in order.
    EXPECT_THAT(navigation->events, testing::ElementsAre("down 50,60", "move 55,60", "move 60,60", "up 60,60"));
    // Runs the clock past the click delay before the test's objects go.
    clock.advance(0.2);
}

TEST_F(QuickviewUser, AToolGivesTheViewBackTheCursorItHadBefore)
{
    // A regular handler that sets no cursor of its own, so that the one given back stays.
    view.host->setEventHandler(make<NavigationRecorder>());
    view.host->setCursor(Yx::CursorShape(Yx::CursorId::CameraExamine));
    const auto circle = make<Quickview3dCircleSelectionHandler>();
    circle->setTemporary(true);
    view.host->setEventHandler(circle);
    EXPECT_EQ(cursor(), Yx::CursorId::SelectCircle);
    view.host->endTemporaryHandler();
    EXPECT_EQ(cursor(), Yx::CursorId::CameraExamine);
}

TEST_F(QuickviewUser, TheCircleHasItsOutlineAndTheWheelSizesIt)
{
    use<Quickview3dCircleSelectionHandler>();
    auto* circle = static_cast<Quickview3dCircleSelectionHandler*>(handler().get());
    // At a radius of 0.25, 5 cm of arc would be 0.2 rad, more than the limit of π/16, so the limit
    // applies: 32 steps round the circle and one point to close it.
    EXPECT_EQ(circle->extractCurLinePolygon({}, {0, 5, 0}).size(), 33u);
    const auto outline = circle->extractCurLinePolygon({}, {0, 5, 0});
    for (const Vec3f& point : outline)
        EXPECT_NEAR((point - Vec3f(0, 5, 0)).length(), 0.25f, 1e-5f);
    // Compared exactly: the outline ends on the very point it began with, not merely near it.
    EXPECT_EQ(outline.front(), outline.back());

    // Half a notch of 120 changes nothing. A whole one takes off a tenth, 0.25 to 0.225. Two the
    // other way add two tenths at once, a factor of 1.2 and not 1.1 × 1.1.
    turnWheel(60);
    EXPECT_FLOAT_EQ(circle->getRadius(), 0.25f);
    turnWheel(120);
    EXPECT_FLOAT_EQ(circle->getRadius(), 0.225f);
    turnWheel(-240);
    EXPECT_FLOAT_EQ(circle->getRadius(), 0.225f * 1.2f);
    // From 0.27 it takes 22 notches of a tenth each to pass 2, ending near 2.2; the outline then
    // has 277 steps and 278 points.
    while (circle->getRadius() < 2.0f)
        turnWheel(-120);
    // Past π/16 a step, the outline goes in steps of 5 cm.
    const float radius = circle->getRadius();
    EXPECT_EQ(circle->extractCurLinePolygon({}, {0, 5, 0}).size(), size_t(std::ceil(2 * M_PI * radius / 0.05)) + 1);
    // Five notches at a time would shrink the radius towards zero; exact equality shows that it
    // stops at the minimum.
    for (int i = 0; i < 100; ++i)
        turnWheel(120 * 5);
    EXPECT_EQ(circle->getRadius(), Quickview3dCircleSelectionHandler::minRadius);
}

TEST_F(QuickviewUser, AFlatEllipseIsALineThereAndBack)
{
    use<Quickview3dEllipseSelectionHandler>();
    auto* ellipse = static_cast<Quickview3dEllipseSelectionHandler*>(handler().get());
    // Both given points are the same, so there is no extent to draw round and two points remain.
    EXPECT_EQ(ellipse->extractCurLinePolygon({1, 5, 0}, {1, 5, 0}).size(), 2u);
    // The last argument is the step in radians: 2π / 0.05 is 125.7, so 126 steps and a closing
    // point.
    const auto round = ellipse->extractCurLinePolygon({-1, 5, 0}, {1, 5, 0}, 0.05);
    EXPECT_EQ(round.size(), size_t(std::ceil(2 * M_PI / 0.05)) + 1);
    float widest = 0;
    for (const Vec3f& point : round)
        widest = std::max(widest, std::abs(point.z));
    // The ellipse is 2 long and reaches 0.5 to each side, half as wide as long. A step may miss
    // the widest place by 0.025 rad, which costs less than 0.0002 and stays within the tolerance.
    EXPECT_NEAR(widest, 0.5f, 1e-3f);
}

} // namespace
} // namespace Yx3d
