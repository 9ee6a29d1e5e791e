/*
 * Feeds simulated mouse, wheel and key input to a view's handlers and checks what it leaves
 * behind: the selection, the camera, how often a command ran, a handle's matrix or the alpha of
 * the navigation circle. The fixtures build on User, and Zooming and Keys are other names for it
 * that give their tests suites of their own. Time passes by clock.advance, so a test has to
 * advance the clock before it looks at anything that follows a wait. Camera positions are measured
 * against Start, where the eye is at y = -10.
 */
#include "User.h"

#include "model/ClippingBox.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/GatherVisitors.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;
using testing::ElementsAre;
using testing::IsEmpty;

using Zooming = User;
using Keys = User;

// The ball of radius 2 is what a click at Middle hits, while Sky lies over the background.
struct Clicks : User {
    Yx::SelectionList selection() const { return model->getSelectionList(); }

    const SmartPtr<Yx::Object> ball = addBall({0, 0, 0}, 2);
    static constexpr Vec2i Sky{330, 30};
};

// Four pixels on both axes between press and release still make a click. Its selection waits a
// little over 0.1 seconds, during which a double click can cancel it, so nothing is selected at
// 0.1 and the ball is at 0.102.
TEST_F(Clicks, SelectAfterAMomentAndClearOverTheBackground)
{
    drag(Middle, Middle + Vec2i(4, -4));
    clock.advance(0.1);
    EXPECT_THAT(selection(), IsEmpty());
    clock.advance(0.002);
    EXPECT_THAT(selection(), ElementsAre(ball));
    EXPECT_EQ(ManipulatingHandler::checkSelectedObject(&view.ogl()), ball);

    click(Sky);
    EXPECT_THAT(selection(), IsEmpty());
}

TEST_F(Clicks, ThatMoveFivePixelsNeitherSelectNorClear)
{
    drag(Middle, Middle + Vec2i(5, 0));
    clock.advance(1);
    EXPECT_THAT(selection(), IsEmpty());

    // The right click selects the ball and so gives the drag over Sky something to lose. With an
    // empty selection the last check could not tell a drag that clears from one that does not.
    click(Middle, Right);
    drag(Sky, Sky + Vec2i(0, 5));
    clock.advance(1);
    EXPECT_THAT(selection(), ElementsAre(ball));
}

// From the outside in, the tree is folder, inner, member. The first click takes the leaf, and
// further ones near the same spot move one level, up with Shift and down without it. Two Shift
// clicks go from member over inner to folder, and the plain one returns to inner. Three pixels
// aside still count as the same spot.
TEST_F(Clicks, OnTheSameSpotStepThroughTheTree)
{
    const auto folder = add(make<Yx::Transform>());
    const auto inner = add(make<Yx::Transform>(), folder);
    const auto member = make<Yx::Sphere>();
    member->set(Yx::Sphere::Position, {5, 0, 0});
    add(member, inner);
    view.frame();

    const Vec2i pixel = view.pixelOf({5, 0, 0});
    click(pixel);
    EXPECT_THAT(selection(), ElementsAre(member));
    press(Key::Shift);
    click(pixel + Vec2i(3, 0));
    click(pixel);
    EXPECT_THAT(selection(), ElementsAre(folder));
    release(Key::Shift);
    click(pixel);
    EXPECT_THAT(selection(), ElementsAre(inner));

    // Leaving the spot ends the walk. If it went on, this Shift click would step up from inner to
    // folder instead of starting again at member.
    moveTo(Sky);
    press(Key::Shift);
    click(pixel);
    EXPECT_THAT(selection(), ElementsAre(member)) << "the cursor has been away";
}

TEST_F(Clicks, AreCancelledByADoubleClickWhichSwallowsNoLaterOne)
{
    click(Middle);
    doubleClick(Sky);
    clock.advance(1);
    EXPECT_THAT(selection(), ElementsAre(ball));

    // 0.3 seconds exceed the wait of a click, so the first click has cleared the selection before
    // the second arrives. A cancellation left over from the pair would swallow the click on the
    // ball that follows.
    const double slowly = 0.3;
    doubleClick(Sky, slowly);
    EXPECT_THAT(selection(), IsEmpty());
    click(Middle);
    EXPECT_THAT(selection(), ElementsAre(ball));
}

TEST_F(Zooming, ANotchTakesASixteenthOfTheWayToThePointUnderTheCursor)
{
    addWall();
    const Vec3f target(3, 0, 1.5f);
    const Vec2i pixel = view.pixelOf(target);
    turnWheel(Yx::WheelDelta, pixel);
    // The eye moves on the line to the target and keeps 15/16 of its distance, hence 0.9375. A
    // notch back divides by the same factor, so the pair ends at Start.
    EXPECT_THAT(eye(), IsNear(target + (Start - target) * 0.9375f, 0.01));
    turnWheel(-Yx::WheelDelta, pixel);
    EXPECT_THAT(eye(), IsNear(Start, 0.01));

    app->navigation().set(Settings::WheelForwardZoomsIn, false);
    turnWheel(-Yx::WheelDelta);
    EXPECT_NEAR(eye().y, -9.375, 0.01);
}

// Outwards the single turn multiplies the distance by 16, from 10 to 160. Inwards even 30000
// leaves a sixteenth of it, 160 / 16 = 10, so the eye does not reach the wall.
TEST_F(Zooming, AHugeTurnStaysOnThisSideOfTheSurface)
{
    addWall();
    turnWheel(-1920);
    EXPECT_NEAR(eye().y, -160, 0.1);
    turnWheel(30000);
    EXPECT_NEAR(eye().y, -10, 0.1);
}

TEST_F(Zooming, FasterThanFramesComeNeverPassesTheSurface)
{
    addWall();
    // The handler is called directly, with no frame between the notches, so each has to count from
    // where the last one left the eye. That leaves 10 * 0.9375^24, about 2.12. Steps of a
    // sixteenth of the first distance would add up to 15 and end behind the wall.
    for (int notch = 0; notch < 24; ++notch)
        handler()->OnMouseWheel(0, Yx::WheelDelta, Middle);
    EXPECT_NEAR(eye().y, -10 * std::pow(0.9375, 24), 0.01);
}

// With no surface to measure to, the first notch moves by 2.5 / 16, about 0.156. The second
// carries over 0.75 * 2.5 * 0.9375 = 1.758 from it and moves by (1.758 + 2.5) / 16, about 0.266.
TEST_F(Zooming, OverTheBackgroundGathersPace)
{
    turnWheel(Yx::WheelDelta);
    EXPECT_NEAR(eye().y, -10 + 2.5 / 16, 1e-4);
    turnWheel(Yx::WheelDelta);
    EXPECT_NEAR(eye().y, -10 + 2.5 / 16 + (0.75 * 2.5 * 0.9375 + 2.5) / 16, 1e-4);
}

TEST_F(Zooming, WithShiftOrTheKeysChangesOnlyTheWidth)
{
    tap(Key::Minus);
    EXPECT_NEAR(view.camera()->getWidth(1), 1.8, 1e-5);
    // Takes the width back from 1.8 to 1.5, from which the Shift notch then removes five percent.
    tap(Key::Add);
    press(Key::Shift);
    turnWheel(Yx::WheelDelta);
    EXPECT_NEAR(view.camera()->getWidth(1), 1.5 * 0.95, 1e-5);
    EXPECT_EQ(eye(), Start);
}

// An object mode moves the object by the arrows and leaves the view its other keys.
TEST_F(Keys, OfTheViewRunTheirCommandsInEveryObjectMode)
{
    const std::function<void()> modes[] = {[&] { use<ObjectTranslatingHandler>(); },
                                           [&] { use<ObjectRotatingHandler>(); }, [&] { use<ObjectRollingHandler>(); },
                                           [&] { use<ObjectRotatingZHandler>(); }};
    const std::pair<unsigned, const char*> bindings[] = {
        {'P', "Camera3d:ToggleCameraPerspOrtho"},
        {'C', "View3d:ToggleTomograph"},
        {Key::Backspace, "View3d:CameraUndoMove"},
        {'O', "Camera3d:ActivateNextViewingDirection"},
    };
    for (size_t mode = 0; mode < std::size(modes); ++mode) {
        modes[mode]();
        for (const auto& [key, id] : bindings) {
            // A new counter for each key and mode. Exactly one run rules out both a key that the
            // mode keeps for itself and a command that runs twice.
            const CountingCommand command(id);
            tap(key);
            clock.advance(1);
            EXPECT_EQ(command.runs, 1) << "mode " << mode << ": " << id;
        }
    }
}

TEST_F(Keys, RunTheirCommandsOnceAndOnlyInTheActiveView)
{
    use<CameraFlyingHandler>();
    const std::pair<unsigned, const char*> bindings[] = {
        {'X', "View3d:CameraAttachToPt"},
        {'P', "Camera3d:ToggleCameraPerspOrtho"},
        {Key::Backspace, "View3d:CameraUndoMove"},
        {'O', "Camera3d:ActivateNextViewingDirection"},
        {'B', "View3d:ToggleWalkMode"},
        {Key::Space, "View3d:ToggleNavigationMode"},
    };
    for (const auto& [key, id] : bindings) {
        const CountingCommand command(id);
        tap(key);
        clock.advance(1);
        EXPECT_EQ(command.runs, 1) << id;
    }

    // With another view active, W must not move this view's camera, although its flying handler is
    // still in use.
    const TestView other;
    other.host->makeActive();
    tap('W');
    EXPECT_EQ(eye(), Start);
}

struct Manipulator : User {
    Manipulator()
    {
        box->setDTrafoOut(Mat4d<double>::scaling({4, 4, 4}));
        add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
        view.frame();
        model->setSelection({box});
        view.frame();
        // Looked up only after the box has been selected and a frame drawn.
        manipulator = _3Models::context()->manipulators().getManipulatorCurrent();
    }

    // Needs a manipulator that is not null. The read lock lasts for the whole walk and ends on
    // return.
    SmartPtr<_3Object> firstHandle() const
    {
        const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
        Gather3dManipulationHandlesVisitor handles;
        manipulator->traverseVisitor(handles, Walk::PreAndDone);
        return handles.getList().at(0);
    }

    const SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
    SmartPtr<_3Object> manipulator;
};

TEST_F(Manipulator, TakesTheKeypadsPlusFromTheZoom)
{
    ASSERT_TRUE(manipulator);
    const Yx::Object* handle = firstHandle()->getParent();
    // A copy, because the tap changes the handle's matrix and the old values are needed for the
    // comparison.
    const Mat4d<double> before = *handle->getDTrafoOut();
    tap(Key::Add);
    EXPECT_NEAR(handle->getDTrafoOut()->getRow(0).length(), before.getRow(0).length() * 1.025, 1e-6);
    EXPECT_EQ(handle->getDTrafoOut()->getTranslation(), before.getTranslation());
    EXPECT_NEAR(view.camera()->getWidth(1), 1.5, 1e-5);

    const auto* undo =
        manipulator->findAttribute<std::vector<Mat4d<double>>>(Yx::AttrStrings::key(Yx::Message::TrafoUndo));
    EXPECT_FALSE(undo->get().empty());
}

TEST_F(Manipulator, TakesTheKeypadsDigitsThatItHasAHandleFor)
{
    // OnKeyDown returns false for all three keys, so it is the count that shows Numpad0 did
    // something.
    const CountingCommand toggle("View3d:ToggleBetweenManipulators");
    EXPECT_FALSE(handler()->OnKeyDown(Key::Numpad0, false));
    EXPECT_EQ(toggle.runs, 1);
    EXPECT_FALSE(handler()->OnKeyDown(Key::Numpad0 + 7, false)) << "it has no rings";
    EXPECT_FALSE(handler()->OnKeyDown(Key::Numpad0 + 4, false)) << "it only scales";
}

struct NavigationCircle : User {
    float alpha() const { return view.ogl().getAlphaValueOfNavigationCirle(); }
};

TEST_F(NavigationCircle, FadesInWaitsTwoSecondsAndFadesOut)
{
    const Yx::Frame without = view.frame();
    moveTo({15, 0});
    clock.advance(1);
    EXPECT_EQ(alpha(), 0);

    // One pixel further than before, the circle starts to show. It has a third of its full alpha
    // of 0.3 after 0.055 seconds, is still full at 2.105, about half gone at 2.305 and no longer
    // drawn at 2.505.
    moveTo({16, 0});
    clock.advance(0.055);
    EXPECT_NEAR(alpha(), 0.1, 1e-5);
    clock.advance(2.05);
    EXPECT_FLOAT_EQ(alpha(), 0.3f);
    EXPECT_GT(countDifferences(view.frame(), without), 0);
    clock.advance(0.2);
    EXPECT_NEAR(alpha(), 0.15, 0.03);
    clock.advance(0.2);
    EXPECT_EQ(countDifferences(view.frame(), without), 0);

    moveTo(Middle);
    clock.advance(0.2);
    // Without the press the circle would still be in its two-second wait when alpha is read.
    press(Left);
    clock.advance(0.32);
    EXPECT_EQ(alpha(), 0) << "a press ends the wait";
}

TEST_F(NavigationCircle, ChoosesWhatADragDoes)
{
    using enum Yx::CursorId;
    // The circle's radius is 60, and its rim reaches to 75.
    const struct {
        Settings::Circle mode;
        Settings::Roll roll;
        // Pixels to the right of Middle. The values sit on both sides of each border: 59 and 61
        // around the radius, 74 and 75 at the outer edge of the rim.
        int offset;
        Yx::CursorId expected;
    } cases[] = {
        {Settings::FlyInside, Settings::RollZoneOff, 59, CameraFly},
        {Settings::FlyInside, Settings::RollZoneOff, 61, CameraExamine},
        {Settings::ExamineInside, Settings::RollZoneOff, 59, CameraExamine},
        {Settings::ExamineInside, Settings::RollZoneOn, 75, CameraFly},
        {Settings::ExamineInside, Settings::RollZoneOn, 74, CameraRoll},
        {Settings::AlwaysExamine, Settings::RollZoneOff, 0, CameraExamine},
    };
    for (const auto& [mode, roll, offset, expected] : cases) {
        SCOPED_TRACE(testing::Message() << mode << " " << offset);
        app->navigation().set(Settings::CircleMode, mode);
        app->navigation().set(Settings::RollZone, roll);
        // The drag of the previous case may have moved or rolled the camera, so each case starts
        // from the same pose.
        view.lookAt(Vec3d<double>(Start));
        moveTo(Middle + Vec2i(offset, 0));
        EXPECT_EQ(cursor(), expected);
        drag(position(), position() + Vec2i(0, 10));
        // Each comparison works both ways: examining must move the eye and the other modes must
        // not, and only rolling may tilt the view.
        EXPECT_EQ(eye() != Start, expected == CameraExamine);
        EXPECT_EQ(std::abs(view.camera()->getRotViewVal()) > 1, expected == CameraRoll);
    }
}

} // namespace
} // namespace Yx3d
