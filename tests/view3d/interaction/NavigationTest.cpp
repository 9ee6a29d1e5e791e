/*
 * Drives a 3D view with simulated mouse, key and 3D-mouse input and compares the camera, the
 * cursor and the active event handler with computed values. Input goes to the view's current
 * handler, and a test that is about one mode installs that handler first. The numbers follow from
 * a view of 400 by 300 pixels with the eye at (0, -10, 0) looking along +y, where the view is 15
 * units wide at a distance of 10. Held keys run on the fixture's clock, which a test must advance,
 * whereas flights run in real time and are polled up to a deadline.
 */
#include "User.h"
#include "support/Patience.h"

#include "view3d/camera/CameraAnimation.h"
#include "view3d/interaction/PickPointHandler.h"

#include <future>

namespace Yx3d {
namespace {

namespace Key = Yx::Key;

using Examining = User;
using Steering = User;
using Mouse3d = User;
using Flights = User;

struct QuickView : User {
    QuickView() : User(Yx::ViewerRole::QuickView) {}
};

TEST_F(Examining, ADragAcrossTheViewOrbitsOnce)
{
    const Vec3f quarters[] = {{-10, 0, 0}, {0, 10, 0}, {10, 0, 0}, Start};
    moveTo({0, 20});
    press(Left);
    EXPECT_EQ(cursor(), Yx::CursorId::CameraExamine);
    for (const Vec3f& expected : quarters) {
        // A quarter of the width, 100 of 400 pixels, turns the eye by 90 degrees about the
        // vertical, so four moves bring it back to the start. Each move counts from position(),
        // because the cursor can be set elsewhere during a drag.
        moveTo(position() + Vec2i(Size.x / 4, 0));
        EXPECT_THAT(eye(), IsNear(expected, 1e-3));
        EXPECT_THAT(view.camera()->extractCamDir(), IsNear(-expected / 10, 1e-4));
    }
    release(Left);
    EXPECT_EQ(cursor(), Yx::CursorId::Pointer3d);
}

TEST_F(Examining, GoesOverThePoleOnlyWithoutSimpleExamine)
{
    // A third of the height is 60 degrees.
    drag({200, 0}, {200, 100});
    const Vec3f above(0, -5, 8.6603f);
    EXPECT_THAT(eye(), IsNear(above, 1e-3));
    // Another 60 degrees would take the eye from 60 to 120, past the pole. The turn is dropped as
    // a whole: the eye stays at 60 degrees and is not moved up to 90.
    drag({200, 0}, {200, 100});
    EXPECT_THAT(eye(), IsNear(above, 1e-3));

    app->navigation().set(Settings::SimpleExamine, false);
    drag({200, 0}, {200, 100});
    EXPECT_THAT(eye(), IsNear(Vec3f(0, 5, 8.6603f), 1e-3));
}

TEST_F(Examining, PanningKeepsTheSurfaceUnderTheCursor)
{
    addWall();
    // The view is 15 wide at the wall, and 7.5 at the distance that is assumed without one.
    drag({100, 100}, {180, 140}, Wheel);
    EXPECT_THAT(eye(), IsNear(Vec3f(-3, -10, 1.5f), 0.1));

    view.lookAt({0, -10, 0}, {0, -20, 0});
    view.frame();
    // The view now looks away from the wall, so the assumed width counts: 80 * 7.5 / 400 = 1.5.
    // The sign changes because right on the screen is now -x.
    drag({100, 100}, {180, 100}, Wheel);
    EXPECT_THAT(eye(), IsNear(Vec3f(1.5f, -10, 0), 1e-3));
}

TEST_F(Examining, RecentresOnceTheCentreIsMoreThan48PixelsOff)
{
    addWall(2);
    // Puts the centre of rotation the given number of pixels beside the middle, at the distance
    // where 400 pixels are 15 units, and tells whether a press and release without movement
    // changes it. For 48 pixels the offset is 1.8 units.
    const auto follows = [&](float pixels) {
        const Vec3f center(pixels * 15 / Size.x, 0, 0);
        view.camera()->setRotCenter(center);
        view.frame();
        drag(Middle, Middle);
        return view.camera()->getRotCenter() != center;
    };
    EXPECT_FALSE(follows(47.99f));
    EXPECT_TRUE(follows(49));
    EXPECT_THAT(view.camera()->getRotCenter(), IsNear(Vec3f(0, 2, 0), 0.15));

    app->navigation().set(Settings::RecenterOnlyWithoutSelection, true);
    model->setSelection({model});
    EXPECT_TRUE(follows(49));
    model->setSelection({addBall({0, -50, 0}, 1)});
    EXPECT_FALSE(follows(49));

    model->setSelection({});
    app->navigation().set(Settings::RotationCenterMode, Settings::WhileMoving);
    EXPECT_FALSE(follows(49));
}

TEST_F(Examining, ShiftAndAMiddleClickPinTheCentre)
{
    const CountingCommand examine("View3d:Examine");
    addBall({4, 0, 0}, 0.5);
    press(Key::Shift);
    click({20, 20}, Wheel);
    EXPECT_EQ(examine.runs, 0);

    // This click hits the ball and pins the centre there. The wall added afterwards lies under the
    // middle, 4 * 400 / 15 = 107 pixels from that centre, far beyond the 48 pixels at which an
    // unpinned centre would follow.
    click(view.pixelOf({4, 0, 0}), Wheel);
    release(Key::Shift);
    addWall(2);
    click(Middle);
    EXPECT_THAT(view.camera()->getRotCenter(), IsNear(Vec3f(4, 0, 0), 0.55));
    EXPECT_EQ(examine.runs, 1);
}

TEST_F(Examining, ADragFromTheSideRollsAndVLevelsAgain)
{
    use<CameraExaminingHandler>();
    moveTo({Size.x - 1, Middle.y});
    press(Left);
    EXPECT_EQ(cursor(), Yx::CursorId::CameraRoll);
    EXPECT_TRUE(view.ogl().getDrawRollIndicatorFlg());
    moveTo({Middle.x, 0});
    release(Left);
    EXPECT_FALSE(view.ogl().getDrawRollIndicatorFlg());
    EXPECT_NEAR(view.camera()->getRotViewVal(), 90, 1e-3);
    EXPECT_EQ(eye(), Start);

    use<CameraFlyingHandler>();
    tap('V');
    EXPECT_EQ(view.camera()->getRotViewVal(), 0);
}

TEST_F(Examining, BothButtonsSlideAndTheCursorWrapsAround)
{
    app->navigation().set(Settings::WalkStep, 0.1);
    const auto ball = addBall({0, 0, 0}, 1);
    moveTo(Middle);
    press(Left);
    press(Right);
    EXPECT_EQ(cursor(), Yx::CursorId::Run3d);
    moveTo({200, 120});
    // The cursor was set back from 120 to 164 pixels down. That jump of 44 pixels must not count
    // as movement: the slide is made of 30 pixels before it and 10 after it, 40 in all.
    EXPECT_EQ(position(), Vec2i(200, 120 + Size.y - 256));
    moveTo(position() - Vec2i(0, 10));
    EXPECT_THAT(eye(), IsNear(Start + Vec3f(0, 40 * 0.03f, 0), 1e-4));

    release(Right);
    EXPECT_EQ(cursor(), Yx::CursorId::CameraExamine);
    EXPECT_TRUE(model->getSelectionList().empty());
}

TEST_F(Steering, AHeldKeyStepsTwentyTimesASecond)
{
    app->navigation().set(Settings::WalkStep, 0.25);
    press('W');
    // One step comes with the press and one every 0.05 s, so 0.51 s gives 1 + 10 steps, with 0.01
    // to spare after the tenth tick. The second that passes after the release must add none.
    clock.advance(0.51);
    release('W');
    clock.advance(1);
    EXPECT_THAT(eye(), IsNear(Start + Vec3f(0, 11 * 0.25f, 0), 1e-4));
    EXPECT_EQ(cursor(), Yx::CursorId::Pointer3d);
}

TEST_F(Steering, EachModeHasItsOwnIdeaOfAKey)
{
    app->navigation().set(Settings::WalkStep, 1);
    // The eye at (0, -8, 6) looks along (0, 0.8, -0.6). Flying goes along this direction, walking
    // takes its horizontal part without stretching it to full length, and S in the translating
    // mode goes 0.06 along the view's up vector (0, 0.6, 0.8). L orbits by 0.04 radians at the
    // horizontal radius of 8.
    const struct {
        SmartPtr<Yx::EventHandler> handler;
        unsigned key;
        Vec3f step;
    } cases[] = {
        {make<CameraFlyingHandler>(), 'W', {0, 0.8f, -0.6f}},
        {make<CameraWalkingHandler>(), Key::Up, {0, 0.8f, 0}},
        {make<CameraFlyingHandler>(), 'A', {-0.06f, 0, 0}},
        {make<CameraTranslatingHandler>(), 'A', {0.06f, 0, 0}},
        {make<CameraTranslatingHandler>(), 'S', {0, 0.036f, 0.048f}},
        {make<CameraExaminingHandler>(), Key::PageUp, {0, 0, 0.06f}},
        {make<CameraExaminingHandler>(), 'L', {-8 * std::sin(0.04f), 8 - 8 * std::cos(0.04f), 0}},
        {make<CameraZrollingHandler>(), 'W', {}},
    };
    for (const auto& [mode, key, step] : cases) {
        view.lookAt({0, -8, 6});
        view.host->setEventHandler(mode);
        tap(key);
        EXPECT_THAT(eye() - Vec3f(0, -8, 6), IsNear(step, 1e-4)) << mode->getType() << " " << key;
    }
}

TEST_F(Steering, WithTheAlternativeMovementTheKeysTurn)
{
    const auto flying = make<CameraFlyingHandler>();
    view.host->setEventHandler(flying);
    flying->getLeftMouseButtonBehaviour()->setAlternativeMovement(true);
    tap('D');
    tap(Key::PageUp);
    EXPECT_NEAR(view.camera()->getRotZVal(), 5 * 360.0 / Size.x, 1e-3);
    EXPECT_NEAR(view.camera()->getRotViewVal(), toDegrees(0.01f), 1e-3);
    EXPECT_EQ(eye(), Start);
}

TEST_F(Steering, ADragTurnsOnTheSpotAndSlowerWhenZoomedIn)
{
    use<CameraFlyingHandler>();
    drag({150, 20}, {250, 70});
    EXPECT_NEAR(view.camera()->getRotZVal(), 90, 1e-2);
    EXPECT_NEAR(view.camera()->getRotXVal(), -60, 1e-2);
    EXPECT_EQ(eye(), Start);

    use<CameraWalkingHandler>();
    auto& lens = static_cast<PerspCamera&>(*view.camera());
    // Half the field of view halves the turn: 100 pixels gave 90 degrees before and now add 45,
    // which makes 135.
    lens.setFOVX(lens.getFOVX() / 2);
    drag({150, 0}, {250, 299});
    EXPECT_NEAR(lens.getRotZVal(), 135, 1e-2);
    EXPECT_EQ(lens.getRotXVal(), 0) << "a walker looks down at most";
}

TEST_F(Steering, TurningAboutTheVerticalTakesTheShortWayAcrossTheSeam)
{
    use<CameraZrollingHandler>();
    // Around the middle at (200, 150) the cursor goes from (-100, 100) to (-100, -100), a quarter
    // turn across the left side, where an angle from atan2 jumps between 180 and -180. A quarter
    // turn back from 0 reads as 270.
    drag({100, 250}, {100, 50});
    EXPECT_NEAR(view.camera()->getRotZVal(), 270, 1e-2);
}

TEST_F(Mouse3d, ExaminesFasterFromFartherAway)
{
    const float perUnit = 0.008f * std::sqrt(0.75f);
    // The pairs sample different stretches of the speed curve. At 0.5 and 27 the speed is the
    // distance to the power of 2/3; at 0.1 it is above that value (0.22) and at 4 below it (2.52).
    // For 27 the eye moves back by 10 * 0.00693 * 9 = 0.62.
    for (const auto& [distance, speed] : {std::pair(0.1f, 0.25f), {0.5f, 0.63f}, {4.0f, 2.0f}, {27.0f, 9.0f}}) {
        view.lookAt({0, -distance, 0});
        EXPECT_TRUE(handler()->On3DMouse({{0, 0, 10}, {}, 1}));
        EXPECT_NEAR(-eye().y - distance, 10 * perUnit * speed, 1e-4) << distance;
    }

    app->mouse3d().set(Yx::Mouse3dSettings::InvertAxes, true);
    view.lookAt({0, -10, 0});
    handler()->On3DMouse({{}, {0, 100, 50}, 1});
    EXPECT_THAT(eye(), IsNear(Vec3f(std::sin(100 * perUnit), -std::cos(100 * perUnit), 0) * 10, 1e-3));
    EXPECT_NEAR(view.camera()->getRotViewVal(), 0, 1e-3);
}

TEST_F(Mouse3d, LiftsAWalkerOnlyWithAFirmPull)
{
    use<CameraWalkingHandler>();
    handler()->On3DMouse({{0, 20, 0}, {}, 1});
    EXPECT_THAT(eye(), IsNear(Start, 1e-5));
    // The walker ignores a pull up to 25 and is lifted by the excess: 30 gives 5 * 0.04. The flyer
    // below has no such threshold, so its 20 add to those 5 and make 25 * 0.04 from the start.
    handler()->On3DMouse({{0, 30, 0}, {}, 1});
    EXPECT_THAT(eye(), IsNear(Start + Vec3f(0, 0, 5 * 0.04f), 1e-5));

    use<CameraFlyingHandler>();
    handler()->On3DMouse({{0, 20, 0}, {0, 0, 10}, 1});
    EXPECT_THAT(eye(), IsNear(Start + Vec3f(0, 0, 25 * 0.04f), 1e-5));
    EXPECT_NEAR(view.camera()->getRotViewVal(), toDegrees(0.08f), 1e-3);
}

TEST_F(Mouse3d, NeverWaitsForTheModelWhileItHoldsTheCamera)
{
    const SmartPtr<Yx::EventHandler> modes[] = {make<CameraExaminingHandler>(), make<CameraFlyingHandler>(),
                                                make<CameraWalkingHandler>(), make<CameraTranslatingHandler>()};
    for (const auto& mode : modes) {
        view.host->setEventHandler(mode);
        view.frame();
        const auto camera = view.camera();
        const Vec3f before = eye();

        // Like a notification, this thread has the model and then wants the camera.
        std::promise<void> hasModel;
        // The task holds the model's lock until it returns and waits for the camera to be both
        // moved and free. If the mouse handler kept the camera while it waited for the model,
        // neither side could go on; the deadline then ends the task, which frees the model and
        // turns a deadlock into a failed check.
        auto gotCamera = std::async(std::launch::async, [&] {
            const Yx::AllocMain lock;
            hasModel.set_value();
            const auto deadline = Yx::patienceEnds();
            while (std::chrono::steady_clock::now() < deadline) {
                if (camera->getCamPos() != before && AllocCamera::isOnlyAllocedThread(camera))
                    return true;
                std::this_thread::yield();
            }
            return false;
        });
        hasModel.get_future().wait();
        mode->On3DMouse({{10, 0, 0}, {5, 5, 5}, 1});
        EXPECT_TRUE(gotCamera.get()) << mode->getType();
    }
}

TEST_F(Flights, ADoubleClickReturnsAtOnceAndThenFliesToTheSurface)
{
    addWall(90);
    doubleClick(Middle);
    // A flight sets its end pose for a moment before it leaves, so one look is not enough. It is looked for until the
    // flight has begun and ended, however late it begins.
    bool seenOnTheWay = false, flown = false;
    const auto end = Yx::patienceEnds();
    for (bool flying = false; !seenOnTheWay && !flown && std::chrono::steady_clock::now() < end;) {
        // exchange stores the present state and gives back the one of the look before, so a change
        // from running to not running shows that the flight has ended.
        const bool wasFlying = std::exchange(flying, CameraAnimation::isRunningAnimation());
        seenOnTheWay = eye().y < 80;
        flown = wasFlying && !flying;
    }
    EXPECT_TRUE(seenOnTheWay) << (flown ? "the flight ended unseen" : "no flight began and ended in time");
    Yx::SyncAll();
    EXPECT_NEAR(eye().y, 90 - 4.36, 0.05);
    EXPECT_NEAR(view.camera()->getRotCenter().y, 90, 0.05);
}

TEST_F(Flights, TheReleaseOfADoubleClickLeavesTheCentreThatTheFlightSets)
{
    addWall(90);
    // Far enough from the middle that the centre of orbits, once there, is not where the view shows its middle.
    const Vec2i aside = Middle + Vec2i(120, 80);
    moveTo(aside);
    press(Left);
    release(Left);
    clock.advance(0.05);
    press(Left);
    // The double click is sent to the handler directly, so that the button stays down and its
    // release can come during the flight.
    handler()->OnLButtonDblClk(Yx::MouseFlag::LeftButton, aside);
    const auto end = Yx::patienceEnds();
    while (!CameraAnimation::isRunningAnimation() && std::chrono::steady_clock::now() < end) {
    }
    ASSERT_TRUE(CameraAnimation::isRunningAnimation()) << "no flight began in time";
    const Vec3f target = view.camera()->getRotCenter();
    EXPECT_NEAR(target.y, 90, 0.05);
    // The release ends the gesture while the camera is on its way.
    release(Left);
    while (CameraAnimation::isRunningAnimation() && std::chrono::steady_clock::now() < end) {
    }
    Yx::SyncAll();
    EXPECT_THAT(view.camera()->getRotCenter(), IsNear(target, 1e-4));
}

TEST_F(Flights, APickWaitsForASurfaceAndThenGivesTheViewBack)
{
    addBall({0, 0, 0}, 1);
    const auto regular = handler();
    // Takes an int and casts it, so that noMode can be passed below. Being temporary, the pick
    // gives the view back to the handler before it when it ends.
    const auto beginPick = [&](int purpose) {
        const auto pick = make<PickPointHandler>(PickPointHandler::PickPtHandlerBehaviour(purpose));
        pick->setTemporary(true);
        view.host->setEventHandler(pick);
    };

    beginPick(PickPointHandler::SetCameraPosToPt);
    EXPECT_EQ(cursor(), Yx::CursorId::SetRotationPoint);
    click({10, 10});
    EXPECT_NE(handler(), regular);
    click(Middle);
    EXPECT_EQ(handler(), regular);
    Yx::SyncAll();
    EXPECT_NEAR(eye().y, -1 - (2 + 1 / 24.0), 0.05);
    EXPECT_TRUE(model->getSelectionList().empty());

    beginPick(PickPointHandler::SetRotationPt);
    tap(Key::Escape);
    EXPECT_EQ(handler(), regular);

    constexpr int noMode = 7;
    beginPick(noMode);
    drag(Middle, {10, 10}, Wheel);
    tap('W');
    press(Right);
    EXPECT_EQ(handler(), regular);
}

TEST_F(QuickView, ADoubleClickTellsTheNodeWhereItWasHit)
{
    struct Listener : Yx::Observer {
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            if (const auto info = change.lookupNotifyInfo<Yx::View2dPosInfo>();
                change.action == Yx::Message::DoubleClick)
                heard.push_back(info->position);
            return Yx::ExecReturn::Done;
        }
        std::vector<Vec2i> heard;
    };
    const auto listener = make<Listener>();
    view.nodeOf(addBall({0, 0, 0}, 2))->attr(Yx::Object::ActionAttr).addObserver(listener);
    doubleClick(Middle - Vec2i(0, 10));
    Yx::SyncAll();
    // The node hears of the hit once, with y counted from the bottom: 10 pixels above the middle
    // is 140 from the top and 160 from the bottom.
    EXPECT_THAT(listener->heard, testing::ElementsAre(Middle + Vec2i(0, 10)));
    EXPECT_EQ(eye(), Start);
}

TEST_F(QuickView, ZoomsButNeverLeavesItsPlace)
{
    EXPECT_TRUE(handler()->isViewerSupported(view.host));
    EXPECT_FALSE(make<CameraFlyingHandler>()->isViewerSupported(view.host));

    turnWheel(Yx::WheelDelta);
    // One notch makes the view 5 percent narrower while the eye stays: the zoom changes the lens
    // and not the place.
    EXPECT_NEAR(view.camera()->getWidth(1), 1.5 * 0.95, 1e-4);
    drag(Middle, {10, 10}, Wheel);
    handler()->On3DMouse({{10, 0, 10}, {}, 1});
    press('W');
    EXPECT_EQ(cursor(), Yx::CursorId::NotAllowed);
    EXPECT_THAT(eye(), IsNear(Start, 1e-5));
}

} // namespace
} // namespace Yx3d
