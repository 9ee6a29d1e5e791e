/*
 * Checks the object modes of the view, from the mathematics below them up to the prompts that they
 * show. Vector and matrix helpers come first, then the shared manipulation state, which takes an
 * object, commits transformations to it and can restore its start, and then whole gestures that
 * are sent to the modes. Results are read from the object's own matrix or attributes and compared
 * with angles and pixel distances worked out by hand. Matrices act on row vectors, so a row is the
 * image of an axis, and in a product the left factor acts first. The manipulation state outlives a
 * test, which is why the fixtures' common base releases its object at the end.
 */
#include "User.h"

#include "model/ClippingBox.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanImport.h"
#include "support/AnsweringApp.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/scene/AxisAngle.h"

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
namespace Key = Yx::Key;
constexpr double Pi = std::numbers::pi;

// The tolerance is inclusive, so a tolerance of 0 asks for exactly the same vector.
MATCHER_P2(IsNearVector, expected, tolerance, "")
{
    *result_listener << "which is " << arg.x << ", " << arg.y << ", " << arg.z;
    return (arg - expected).length() <= tolerance;
}

TEST(Directions, TakeALengthAndTurnOntoEachOther)
{
    Vec3d<double> zero;
    // A zero vector has no direction to keep: setLength reports false and leaves the unit x axis,
    // not a vector of length 5.
    EXPECT_FALSE(zero.setLength(5));
    EXPECT_EQ(zero, Vec3d<double>(1, 0, 0));
    Vec3d<double> slanted(3, 4, 0);
    EXPECT_TRUE(slanted.setLength(5));
    EXPECT_EQ(slanted, Vec3d<double>(3, 4, 0));

    Matrix turn = Matrix::translation({1, 2, 3});
    // Opposite vectors have no unique axis for the half turn between them. The expected choice is
    // a turn about the x axis, which takes y to -y.
    EXPECT_NEAR(calcRotationBetweenVectors(turn, {0, 0, 1}, {0, 0, -1}), Pi, 1e-12);
    EXPECT_THAT(turn.transformDirection({0, 1, 0}), IsNearVector(Vec3d<double>(0, -1, 0), 1e-12)) << "about -x";
    EXPECT_EQ(turn.getTranslation(), Vec3d<double>(1, 2, 3));
    // The half turn from the call before must be gone: the function replaces the rotation in the
    // matrix and keeps its translation.
    EXPECT_EQ(calcRotationBetweenVectors(turn, {0, 0, 1}, {0, 0, 1}), 0);
    EXPECT_EQ(turn, Matrix::translation({1, 2, 3}));
    const Vec3d<double> to = Vec3d<double>(1, -2, 0.5).normalized();
    calcRotationBetweenVectors(turn, {0, 0, 1}, to);
    EXPECT_THAT(turn.transformDirection({0, 0, 1}), IsNearVector(to, 1e-12));
}

TEST(Directions, AnAxisAndAngleGiveTheirRotationBack)
{
    Vec4d<double> found;
    // The identity has no axis of its own, so x with angle 0 stands for it.
    matrixToAxisAngle(Matrix(), found);
    EXPECT_EQ(found, Vec4d<double>(1, 0, 0, 0));
    // The angles go close to a half turn, where the part of the matrix that tells the sign of the
    // axis shrinks with the sine of the angle, to about 1e-4 for the last one. The axis is checked
    // less tightly than the angle.
    for (const double angle : {0.3, 1.5, 2.5, Pi - 1e-4}) {
        const Vec3d<double> axis = Vec3d<double>(-1, 2, 0.5).normalized();
        matrixToAxisAngle(Matrix::rotation(axis, angle), found);
        EXPECT_NEAR(found.w, angle, 1e-9) << angle;
        EXPECT_THAT(found.xyz(), IsNearVector(axis, 1e-6)) << angle;
    }
}

/// The one manipulation state, on an object of the model.
struct State : User {
    using User::User;
    // Runs before the destructor of User, so the shared state lets go of the object while the
    // model still exists.
    ~State() override { state().setObject(nullptr, false); }
    static ObjectManipulatingInterface& state() { return ManipulatingHandlerBehaviour::objManipulator(); }
};

TEST_F(State, APositionTakesTheMoveOfACommit)
{
    const auto ball = addBall({1, 0, 0}, 0.5);
    state().setObject(ball, false);
    EXPECT_EQ(state().getWorldPosition(), Vec3d<double>(1, 0, 0));
    state().commitTransform(Matrix::translation({1, 2, 3}));
    EXPECT_EQ(ball->get(Yx::Sphere::Position), Vec3d<double>(1, 2, 3));
    // The commit changes the ball but not the start, which stays as setObject read it with false.
    // Passing true below reads the object again and keeps the old start, so the restore goes back
    // to (1, 0, 0) and not to (1, 2, 3).
    EXPECT_EQ(state().getStartTrafo(), Matrix::translation({1, 0, 0}));

    state().setObject(ball, true);
    EXPECT_EQ(state().getStartTrafo(), Matrix::translation({1, 0, 0})) << "a new reading keeps the start";
    state().restoreStartTransform();
    EXPECT_EQ(ball->get(Yx::Sphere::Position), Vec3d<double>(1, 0, 0));
}

TEST_F(State, ADropletKeepsItsNormalAndAngleOnAMoveAndStoresItsAngleAboutUp)
{
    const auto drop = make<Yx::Droplet>();
    drop->set(Yx::Droplet::Rotation, 0.5);
    add(drop);
    state().setObject(drop, false);
    // Starts from the state's present matrix and replaces the translation alone, so the commit
    // must leave the normal and the angle as they were.
    Matrix moved = state().getTrafo();
    moved.setTranslation({0, 3, 0});
    state().commitTransform(moved);
    EXPECT_EQ(drop->get(Yx::Object2d::Position), Vec3d<double>(0, 3, 0));
    EXPECT_THAT(drop->get(Yx::Droplet::Normal), IsNearVector(Vec3d<double>(0, 0, 1), 1e-12));
    EXPECT_NEAR(drop->get(Yx::Droplet::Rotation), 0.5, 1e-12);

    state().commitTransform(Matrix::rotation({0, 0, 1}, -0.3));
    EXPECT_NEAR(drop->get(Yx::Droplet::Rotation), -0.3, 1e-9) << "its axis points down, so the angle turns";

    // This matrix tilts without a turn about the normal, so the stored angle goes back to 0 and
    // the normal becomes row 2, the image of the z axis.
    const Matrix tilted = Matrix::rotation({1, 0, 0}, 0.4);
    state().commitTransform(tilted);
    EXPECT_THAT(drop->get(Yx::Droplet::Normal), IsNearVector(tilted.getRow(2), 1e-12));
    EXPECT_NEAR(drop->get(Yx::Droplet::Rotation), 0, 1e-9);
}

struct FreeModes : State {
    /// A folder with its own transformation, selected.
    SmartPtr<Yx::Transform> selectFolder()
    {
        // Tests read the movement from this folder's matrix and not from the ball, which gives the
        // view something to draw.
        const auto folder = make<Yx::Transform>();
        add(folder);
        addBall({0, 0, 0}, 1);
        model->setSelection({folder});
        view.frame();
        return folder;
    }
};

TEST_F(FreeModes, ADragOverTheWholeHeightTurnsHalfAboutTheHorizontalAndShiftArrowsTakeBigSteps)
{
    const auto folder = selectFolder();
    use<ObjectRotatingHandler>();
    EXPECT_EQ(handler()->getType(), HandlerType::ObjectRotating);
    // All 300 pixels of the height make a half turn about x, so x stays and y becomes -y.
    drag({200, 0}, {200, Size.y});
    const Matrix turned = *folder->getDTrafoOut();
    EXPECT_THAT(turned.getRow(0), IsNearVector(Vec3d<double>(1, 0, 0), 1e-5));
    EXPECT_THAT(turned.getRow(1), IsNearVector(Vec3d<double>(0, -1, 0), 1e-5));

    folder->setDTrafoOut(Matrix());
    press(Key::Shift);
    press(Key::Right);
    release(Key::Right);
    release(Key::Shift);
    const Matrix step = *folder->getDTrafoOut();
    // One press with Shift turns by 0.15, five times the 0.03 of a plain arrow key. The abs leaves
    // the sense of the turn open.
    EXPECT_NEAR(std::abs(std::atan2(step.getRow(0).y, step.getRow(0).x)), 0.15, 1e-6) << "about the view's vertical";
}

TEST_F(FreeModes, RollingTakesTwoHundredthsARightArrow)
{
    const auto folder = selectFolder();
    use<ObjectRollingHandler>();
    moveTo(Middle);
    press(Left);
    // A press and release without movement must not roll, so the 0.02 below comes from the arrow
    // key alone.
    release(Left);
    press(Key::Right);
    release(Key::Right);
    const Matrix rolled = *folder->getDTrafoOut();
    EXPECT_NEAR(std::atan2(-rolled.getRow(0).z, rolled.getRow(0).x), 0.02, 1e-6);
    EXPECT_THAT(rolled.getRow(1), IsNearVector(Vec3d<double>(0, 1, 0), 1e-9)) << "about the line of sight";
}

// A held arrow key takes one step as it goes down and one at each tick of the mode's timer, whatever the size of the
// object and however often the keyboard repeats the key meanwhile.
TEST_F(FreeModes, AnArrowKeyTakesTheSameStepAtItsPressAndAtEachTickWhateverTheKeyboardRepeats)
{
    const struct {
        const char* name;
        std::function<void()> use;
        // Converts the folder's matrix into a number of steps, so that one expectation serves all
        // three modes.
        std::function<double(const Matrix&)> stepsTaken;
    } modes[] = {
        // A step moves the object's origin by 15 thousand-and-firsts of the view's width across the screen.
        {"Move", [this] { use<ObjectTranslatingHandler>(); },
         [this](const Matrix& trafo) {
             const Vec3f origin(trafo.getTranslation());
             const Vec3f onScreen = view.camera()->fromWorldToClipSpace(origin, Size.x, Size.y);
             EXPECT_NEAR(origin.y, 0, 1e-5) << "parallel to the screen";
             // For a width of 400 pixels a step is 400 * 15 / 1001 = 5.99 pixels, measured from
             // the middle, where the origin begins.
             return (onScreen.x - Size.x / 2.0) / (Size.x * 15.0 / 1001);
         }},
        // 0.03 about the view's vertical, which is the world's here.
        {"Turn", [this] { use<ObjectRotatingHandler>(); },
         [](const Matrix& trafo) { return std::abs(std::atan2(trafo.getRow(0).y, trafo.getRow(0).x)) / 0.03; }},
        // 0.02 about the line of sight.
        {"Roll", [this] { use<ObjectRollingHandler>(); },
         [](const Matrix& trafo) { return std::atan2(-trafo.getRow(0).z, trafo.getRow(0).x) / 0.02; }},
    };
    const struct {
        const char* name;
        int ticks;          ///< Of the timer while the key is down.
        int repeatsPerTick; ///< Presses that the keyboard repeats between two ticks.
    } holds[] = {{"one press", 0, 0}, {"held", 10, 0}, {"held and repeated", 10, 2}, {"repeated slowly", 6, 1}};

    // The same checks run on a tiny and a large ball: a step that depended on the object's size
    // would differ between them.
    for (const double radius : {0.1, 4.0}) {
        const auto folder = make<Yx::Transform>();
        add(folder);
        const auto ball = make<Yx::Sphere>();
        ball->set(Yx::Sphere::Radius, radius);
        add(ball, folder.get());
        model->setSelection({folder});
        view.frame();
        for (const auto& mode : modes) {
            for (const auto& hold : holds) {
                SCOPED_TRACE(testing::Message() << mode.name << ", " << hold.name << ", radius " << radius);
                // Reset before the mode is installed, so that the mode starts from the identity
                // and the steps do not add up over the holds.
                folder->setDTrafoOut(Matrix());
                mode.use();
                press(Key::Right);
                for (int tick = 0; tick < hold.ticks; ++tick) {
                    // The repeated presses arrive between two ticks and must add nothing.
                    for (int repeat = 0; repeat < hold.repeatsPerTick; ++repeat)
                        handler()->OnKeyDown(Key::Right, true);
                    clock.advance(0.05);
                }
                release(Key::Right);
                clock.advance(0.05);
                // For "held and repeated" that is 1 + 10 = 11 steps; counting the 2 repeats before
                // each tick as well would give 31. The tick after the release must not add one
                // either.
                EXPECT_NEAR(mode.stepsTaken(*folder->getDTrafoOut()), 1 + hold.ticks, 1e-3);
            }
        }
        model->setSelection({});
        folder->remove();
    }
    view.host->installDefaultHandler();
}

TEST_F(FreeModes, RollingFollowsTheCursorAroundTheObjectInAModelWhoseOriginIsMoved)
{
    // A quarter turn of the cursor around the folder's origin, in the middle of the view, rolls it by a quarter.
    model->setDTrafoOut(Matrix::translation({1000, 2000, 0}));
    // The model's matrix sets model and world coordinates apart by (1000, 2000, 0), so a centre of
    // rolling taken in the wrong ones would lie far from the middle of the view and give another
    // angle.
    const auto folder = selectFolder();
    use<ObjectRollingHandler>();
    moveTo(Middle + Vec2i(60, 0));
    press(Left);
    moveTo(Middle + Vec2i(0, -60));
    release(Left);
    const Matrix rolled = *folder->getDTrafoOut();
    EXPECT_NEAR(std::abs(std::atan2(rolled.getRow(0).z, rolled.getRow(0).x)), Pi / 2, 1e-3);
}

TEST_F(FreeModes, ATurnAboutAnOwnAxisKeepsTheObjectsScaleAndRightAnglesAndTurnsByTheDraggedAngle)
{
    const Matrix tilted = Matrix::rotation(Vec3d<double>(1, 2, 3).normalized(), 0.7);
    // The scaling is the left factor and works along the object's own axes: the row lengths become
    // the sizes of the factors, and the rows stay at right angles. The one negative factor of the
    // last start makes its frame left-handed.
    const std::pair<const char*, Matrix> starts[] = {
        {"unscaled", tilted},
        {"scaled", Matrix::scaling({1.1, 1.6, 1.5}) * tilted},
        {"mirrored", Matrix::scaling({-1.2, 0.8, 2}) * tilted},
    };
    const std::function<void()> modes[] = {[this] { use<ObjectRotatingXHandler>(); },
                                           [this] { use<ObjectRotatingYHandler>(); },
                                           [this] { use<ObjectRotatingZHandler>(); }};
    const auto folder = selectFolder();
    for (int axis = 0; axis < 3; ++axis) {
        // Kept per axis: the unscaled start comes first in the list and sets the sense that the
        // scaled and mirrored ones must share.
        std::optional<double> unscaledSense;
        for (const auto& [kind, start] : starts) {
            const std::string where = std::string(kind) + ", axis " + "XYZ"[axis];
            folder->setDTrafoOut(start);
            modes[axis]();
            // A quarter of a turn of the cursor around the object's origin, which is in the middle of the view.
            moveTo(Middle + Vec2i(60, 0));
            press(Left);
            moveTo(Middle + Vec2i(0, -60));
            release(Left);
            const Matrix turned = *folder->getDTrafoOut();
            // Row lengths are the scale, and right angles mean that there is no shear. A turn
            // multiplied in on the wrong side of an uneven scale would break these.
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(turned.getRow(row).length(), start.getRow(row).length(), 1e-9) << where << ", row " << row;
                const Vec3d<double> next = turned.getRow((row + 1) % 3);
                EXPECT_NEAR(turned.getRow(row).normalized().dot(next.normalized()), 0, 1e-9) << where;
            }
            EXPECT_THAT(turned.getRow(axis), IsNearVector(start.getRow(axis), 1e-9)) << where << ": about its own axis";
            // The axis after the turned one is perpendicular to it and so swings by the full
            // angle, a quarter turn.
            const Vec3d<double> before = start.getRow((axis + 1) % 3).normalized();
            const Vec3d<double> after = turned.getRow((axis + 1) % 3).normalized();
            EXPECT_NEAR(before.angle(after), Pi / 2, 2e-3) << where;
            // The sense of the turn in the object's own frame, whose handedness a mirror changes.
            const double handedness = start.getRow(0).cross(start.getRow(1)).dot(start.getRow(2)) > 0 ? 1 : -1;
            // For a quarter turn this is 1 or -1. Take the X axis of the mirrored start: a turn of
            // row 1 onto row 2 gives -1, because row 0 points backwards, and the handedness of -1
            // makes it 1.
            const double sense = before.cross(after).dot(start.getRow(axis).normalized()) * handedness;
            if (!unscaledSense)
                unscaledSense = sense;
            EXPECT_NEAR(sense, *unscaledSense, 1e-3) << where;
        }
    }
    // The free turn and the roll turn the whole object as it is, which keeps its shape as well.
    for (const auto& [mode, useIt] :
         {std::pair<const char*, std::function<void()>>{"Turn", [this] { use<ObjectRotatingHandler>(); }},
          {"Roll", [this] { use<ObjectRollingHandler>(); }}}) {
        // Index 2 is the mirrored start, whose three scales differ.
        const Matrix& start = starts[2].second;
        folder->setDTrafoOut(start);
        useIt();
        drag(Middle + Vec2i(60, 10), Middle + Vec2i(-20, -70));
        const Matrix turned = *folder->getDTrafoOut();
        // Without this check a drag that did nothing would pass the checks of the rows below.
        EXPECT_FALSE(turned == start) << mode;
        for (int row = 0; row < 3; ++row) {
            EXPECT_NEAR(turned.getRow(row).length(), start.getRow(row).length(), 1e-9) << mode << ", row " << row;
            const Vec3d<double> next = turned.getRow((row + 1) % 3);
            EXPECT_NEAR(turned.getRow(row).normalized().dot(next.normalized()), 0, 1e-9) << mode;
        }
    }
}

TEST_F(FreeModes, TranslatingKeepsTheObjectUnderTheCursorInATurnedMovedParent)
{
    const auto parent = make<Yx::Transform>();
    // The quarter turn acts first and then the shift, so the parent's origin, where the ball lies,
    // is at (1, 0, 0) in the world.
    parent->setDTrafoOut(Matrix::rotation({0, 0, 1}, Pi / 2) * Matrix::translation({1, 0, 0}));
    add(parent);
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Radius, 0.5);
    add(ball, parent);
    view.frame();
    model->setSelection({ball});
    view.frame();

    use<ObjectTranslatingHandler>();
    // The centre of the ball, at 10 from the camera, follows the cursor, wherever on the ball it was pressed.
    const Vec2i grabbed = view.pixelOf({1.2f, -0.4f, 0.2f}), by(40, 20);
    const auto atDepth = [&](Vec2i pixel) {
        return view.camera()->fromClipSpaceToWorld({pixel.x, Size.y - pixel.y}, -10, Size.x, Size.y);
    };
    // At a distance of 10, 40 pixels are 1.5 units and 20 are 0.75, so the centre should go to
    // about (2.5, 0, -0.75). Working at the depth of the grabbed surface would give a shorter way.
    const Vec3d<double> expected = Vec3d<double>(1, 0, 0) + atDepth(grabbed + by) - atDepth(grabbed);
    drag(grabbed, grabbed + by);
    // The ball stores its place in the parent's coordinates, so it is taken to the world before it
    // is compared.
    const Vec3d<double> centre = parent->getDTrafoOut()->transformPoint(ball->get(Yx::Sphere::Position));
    EXPECT_THAT(centre, IsNearVector(expected, 0.01));
    EXPECT_NEAR(centre.y, 0, 1e-4) << "parallel to the screen";
}

/// A fit that counts how often it is measured again.
class CountedFit : public Yx::ObjectFit {
    KW_CLASS(CountedFit, Yx::ObjectFit)
public:
    // Atomic, so that the count can be raised on one thread and read on another.
    std::atomic<int> measured = 0;

protected:
    std::optional<VaryStatistics> measureAgain() override
    {
        ++measured;
        // Differs from the 0.001 that the tests hand over as the fitted value, so the attribute
        // shows which of the two is in force.
        return VaryStatistics{.rmsDistance = 0.02, .numPoints = 500};
    }
};

TEST_F(FreeModes, ADragOfAFittedObjectMeasuresItsFitOnceItEnds)
{
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Radius, 0.5);
    add(ball);
    const auto fit = make<CountedFit>();
    ball->addChild(fit);
    const Yx::ObjectFit::VaryStatistics asFitted{.rmsDistance = 0.001, .numPoints = 500};
    fit->setObjectParam({}, &asFitted);
    view.frame();
    model->setSelection({ball});
    view.frame();

    use<ObjectTranslatingHandler>();
    moveTo(Middle);
    press(Left);
    for (int step = 1; step <= 5; ++step) {
        moveTo(Middle + Vec2i(10 * step, 0));
        // Gives queued work the chance to run after each move; a measurement that was queued too
        // early would show in the count.
        Yx::SyncAll();
    }
    EXPECT_EQ(fit->measured, 0) << "measured between the moves of the drag";
    EXPECT_TRUE(fit->isOutOfDate());
    release(Left);
    Yx::SyncAll();
    EXPECT_EQ(fit->measured, 1);
    EXPECT_DOUBLE_EQ(fit->get(Yx::ObjectFit::RmsDistance), 0.02);
}

/// Somebody who moves the selected object, as the tables below tell.
struct Manipulating : State {
    using User::clock;
    using User::handler;
    using User::Left;
    using User::Middle;
    using User::moveTo;
    using User::press;
    using User::release;
    using User::tap;
    using User::use;
    using User::view;

    // Holds the handler that ToolSwitched leaves, so that it lives on after the view has another
    // one.
    SmartPtr<Yx::EventHandler> keptTool;
};

/// What moves the selected object step by step, and how it comes to rest when the user lets go.
struct Driver {
    const char* name;
    // Installs the mode. After it, begin starts the gesture, step is called with 1, 2 and so on,
    // and rest ends the gesture.
    std::function<void(Manipulating&)> take;
    std::function<void(Manipulating&)> begin;
    std::function<void(Manipulating&, int step)> step;
    std::function<void(Manipulating&)> rest;
};

/// The free modes' timer repeats a held arrow key at this pace.
constexpr double KeyTick = 0.05;

template <class Handler>
Driver dragIn(const char* name)
{
    return {name, [](Manipulating& user) { user.use<Handler>(); },
            [](Manipulating& user) {
                user.moveTo(Manipulating::Middle);
                user.press(Manipulating::Left);
            },
            [](Manipulating& user, int step) { user.moveTo(Manipulating::Middle + Vec2i(10 * step, 3 * step)); },
            [](Manipulating& user) { user.release(Manipulating::Left); }};
}

template <class Handler>
Driver arrowKeyIn(const char* name, unsigned key)
{
    // The press already takes a step, and each later step is one tick of the clock. The tick after
    // the release gives the timer a chance to act on a key that is no longer down.
    return {name, [](Manipulating& user) { user.use<Handler>(); }, [key](Manipulating& user) { user.press(key); },
            [](Manipulating& user, int) { user.clock.advance(KeyTick); },
            [key](Manipulating& user) {
                user.release(key);
                user.clock.advance(KeyTick);
            }};
}

const Driver Drivers[] = {
    dragIn<ObjectTranslatingHandler>("MoveDrag"),
    dragIn<ObjectRotatingHandler>("TurnDrag"),
    dragIn<ObjectRollingHandler>("RollDrag"),
    arrowKeyIn<ObjectTranslatingHandler>("MoveKeys", Key::Right),
    arrowKeyIn<ObjectRotatingHandler>("TurnKeys", Key::Up),
    arrowKeyIn<ObjectRollingHandler>("RollKeys", Key::Left),
};

/// How a manipulation ends, after its steps.
struct Ending {
    const char* name;
    std::function<void(Manipulating& user, const Driver& driver)> end;
};

const Ending Endings[] = {
    {"LetGo", [](Manipulating& user, const Driver& driver) { driver.rest(user); }},
    {"Escaped",
     [](Manipulating& user, const Driver& driver) {
         // The button or key is still down after Escape, so its release follows and must not set
         // off anything new.
         user.tap(Key::Escape);
         driver.rest(user);
     }},
    // As the host tells of it: the keys and buttons are up, and no release comes.
    {"FocusLost",
     [](Manipulating& user, const Driver&) {
         // The input state is cleared first, so the handler finds the keys and buttons up when it
         // hears of the lost focus. The tick then lets a timer that is still running act.
         Yx::InputState::releaseAll();
         user.handler()->OnKillFocus();
         user.clock.advance(KeyTick);
     }},
    // The host keeps the tool that it leaves, to come back to it.
    {"ToolSwitched",
     [](Manipulating& user, const Driver& driver) {
         // Kept before the switch, so the old tool has to finish its manipulation because it is
         // left, not because it is destroyed. The release then comes when the new tool is in
         // place.
         user.keptTool = user.handler();
         user.use<ObjectRotatingHandler>();
         driver.rest(user);
     }},
    {"ViewClosed", [](Manipulating& user, const Driver&) { user.view.host->destroyWindow(); }},
};

void PrintTo(const Driver& driver, std::ostream* out)
{
    *out << driver.name;
}

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

struct FitManipulated : Manipulating, testing::WithParamInterface<std::tuple<Driver, Ending>> {};

TEST_P(FitManipulated, IsMeasuredOnceItComesToRestAndNotBetweenItsSteps)
{
    const auto& [driver, ending] = GetParam();
    // Slanted, so that every turn changes its normal.
    const auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Normal, Vec3d<double>(1, -1, 1).normalized());
    add(plane);
    const auto fit = make<CountedFit>();
    plane->addChild(fit);
    const Yx::ObjectFit::VaryStatistics asFitted{.rmsDistance = 0.001, .numPoints = 500};
    fit->setObjectParam({}, &asFitted);
    view.frame();
    model->setSelection({plane});
    view.frame();
    // A move changes the position and a turn the normal, so the pair notices both.
    const auto placement = [&] { return std::pair(plane->get(Yx::Plane::Position), plane->get(Yx::Plane::Normal)); };
    const auto start = placement();
    const double fittedRms = fit->get(Yx::ObjectFit::RmsDistance);

    driver.take(*this);
    driver.begin(*this);
    for (int step = 1; step <= 5; ++step) {
        driver.step(*this, step);
        // The program runs what waits for it between two steps.
        Yx::SyncAll();
    }
    // If the steps did nothing, the count of 0 below would prove nothing.
    ASSERT_NE(placement(), start) << "the steps move the object";
    EXPECT_EQ(fit->measured, 0) << "measured between the steps";
    EXPECT_TRUE(fit->isOutOfDate());

    ending.end(*this, driver);
    Yx::SyncAll();
    // Read from the placement and not from the kind of ending. Back at its start the object needs
    // no measurement and the fit keeps its first value; anywhere else it is measured once and
    // takes 0.02.
    const bool back = placement() == start;
    EXPECT_EQ(fit->measured, back ? 0 : 1);
    EXPECT_FALSE(fit->isOutOfDate());
    EXPECT_DOUBLE_EQ(fit->get(Yx::ObjectFit::RmsDistance), back ? fittedRms : 0.02);
}

// 6 drivers and 5 endings make 30 tests, with names such as MoveDrag_LetGo.
INSTANTIATE_TEST_SUITE_P(Drivers, FitManipulated,
                         testing::Combine(testing::ValuesIn(Drivers), testing::ValuesIn(Endings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST_F(FreeModes, EscapeInADragOfTheViewLeavesTheSelectedObjectAloneAndTheDragGoing)
{
    const auto folder = selectFolder();
    view.host->installDefaultHandler();
    moveTo(Middle);
    press(Left);
    moveTo(Middle + Vec2i(20, 0));
    const Vec3f turned = eye();
    tap(Key::Escape);
    // Another 20 of 400 pixels turn the view by 18 degrees, which moves the eye by about 3 units
    // at a distance of 10, well over the 0.1 asked for. If Escape had ended the drag, the eye
    // would stay.
    moveTo(Middle + Vec2i(40, 0));
    EXPECT_GT((eye() - turned).length(), 0.1) << "the view still turns";
    release(Left);
    EXPECT_EQ(*folder->getDTrafoOut(), Matrix());
}

TEST_F(FreeModes, AMovedClippingBoxFollowsTheCursorAtItsOwnDepthWhateverLiesUnderTheCursor)
{
    // Neither the wall behind the box nor the box's own see-through faces move with it.
    addWall(10);
    // The second origin catches a place or depth that is taken in model coordinates where world
    // coordinates are needed, or the other way round.
    for (const Vec3d<double> origin : {Vec3d<double>(), Vec3d<double>(1000, 2000, 0)}) {
        SCOPED_TRACE(origin.x);
        model->setDTrafoOut(Matrix::translation(origin));
        const auto box = make<Yx::ClippingBox>();
        box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
        add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
        view.frame();
        model->setSelection({box});
        view.frame();
        const auto centre = [&] { return Vec3f(box->getDTrafoOut()->getTranslation()); };
        const Vec2i before = view.pixelOf(centre());

        use<ObjectTranslatingHandler>();
        // Beside the centre of the box, where the press must not meet a handle; the assertion
        // after the press checks that the translating mode is still in charge.
        const Vec2i from = view.pixelOf({1, -2, 1}), by(100, -50);
        moveTo(from);
        press(Left);
        ASSERT_EQ(handler()->getType(), HandlerType::ObjectTranslating) << "no handle is under the press";
        // The division comes last, so the integer vectors lose nothing: 100 * 3 / 10 is 30,
        // whereas 3 / 10 would already be 0.
        for (int step = 1; step <= 10; ++step)
            moveTo(from + by * step / 10);
        release(Left);
        const Vec2i moved = view.pixelOf(centre()) - before;
        EXPECT_NEAR(moved.x, by.x, 1);
        EXPECT_NEAR(moved.y, by.y, 1);
        EXPECT_NEAR(centre().y, 0, 1e-4) << "parallel to the screen";
        model->setSelection({});
        box->remove();
    }
}

TEST_F(FreeModes, EscapeEndsTheDragInProgressWhereItBeganAndKeepsTheDragsReleasedBefore)
{
    const auto folder = selectFolder();
    const auto place = [&] { return folder->getDTrafoOut()->getTranslation(); };
    use<ObjectTranslatingHandler>();
    drag(Middle, Middle + Vec2i(30, 0));
    drag(Middle, Middle + Vec2i(0, 20));
    // Two finished drags, 30 pixels across and 20 down, give the place to which Escape must
    // return, and not the identity from before them.
    const Vec3d<double> released = place();
    ASSERT_GT(released.length(), 0.1);

    moveTo(Middle);
    press(Left);
    moveTo(Middle + Vec2i(-40, 0));
    ASSERT_GT((place() - released).length(), 0.1);
    tap(Key::Escape);
    EXPECT_THAT(place(), IsNearVector(released, 0));
    // The button is still down, so this move belongs to the cancelled drag and must not carry the
    // object along.
    moveTo(Middle + Vec2i(-60, 10));
    release(Left);
    EXPECT_THAT(place(), IsNearVector(released, 0)) << "the rest of that drag moves nothing";

    drag(Middle, Middle + Vec2i(0, 20));
    EXPECT_GT((place() - released).length(), 0.1) << "the next drag moves again";
}

// Between drags, Escape ends each of the modes as it ends a tool, and keeps what they have moved.
TEST_F(FreeModes, EscapeBetweenDragsGivesTheViewItsNavigationBackAndKeepsWhatWasMoved)
{
    const auto folder = selectFolder();
    const std::function<void()> modes[] = {
        [this] { use<ObjectTranslatingHandler>(); }, [this] { use<ObjectRotatingHandler>(); },
        [this] { use<ObjectRollingHandler>(); },     [this] { use<ObjectRotatingXHandler>(); },
        [this] { use<ObjectRotatingYHandler>(); },   [this] { use<ObjectRotatingZHandler>(); },
    };
    for (const auto& mode : modes) {
        for (const bool keyHeld : {false, true}) {
            folder->setDTrafoOut(Matrix());
            mode();
            SCOPED_TRACE(testing::Message() << handler()->getClassType()->getName() << (keyHeld ? ", key held" : ""));
            drag(Middle + Vec2i(40, 10), Middle + Vec2i(10, -30));
            if (keyHeld)
                press(Key::Left);
            // Read after the key press, so it includes the step that the press takes. Nothing may
            // change the matrix from here on.
            const Matrix moved = *folder->getDTrafoOut();
            ASSERT_NE(moved, Matrix()) << "the drag moves";

            tap(Key::Escape);
            EXPECT_EQ(view.host->getEventHandlerType(), HandlerType::ExaminingAndFlying);
            EXPECT_EQ(handler(), view.host->getNavigationHandler());
            // One tick with the key still held: the mode that has ended must not take another
            // step.
            clock.advance(0.05);
            if (keyHeld)
                release(Key::Left);
            EXPECT_EQ(*folder->getDTrafoOut(), moved) << "neither put back nor moved on by the key";
            const Vec3f eyeBefore = eye();
            drag(Middle, Middle + Vec2i(30, 0));
            EXPECT_EQ(*folder->getDTrafoOut(), moved);
            EXPECT_GT((eye() - eyeBefore).length(), 0.1) << "a drag turns the view again";
        }
    }
}

/// With the status bar of an application.
struct Prompts : State {
    // The prompts are read through a cast to AnsweringApp, so this fixture must be built with one.
    Prompts() : State(Yx::ViewerRole::Main, make<AnsweringApp>()) {}
    String shown() const
    {
        const auto& texts = static_cast<AnsweringApp&>(*app).shown;
        return texts.empty() ? String() : texts.back();
    }
    bool shows(const char* text) const { return shown().utf8().find(text) != std::string::npos; }
};

TEST_F(Prompts, EachModeThatWaitsForTheMouseSaysForWhatAndWhatItCannotUse)
{
    // Upright, so that it has a direction to turn, with its side at (0, -1, 0) as a ball of radius 1 about the origin.
    const auto pipe = make<Yx::Pipe>();
    pipe->set(Yx::Pipe::Radius, 1.0);
    pipe->set(Yx::Pipe::Length, 4.0);
    add(pipe);
    view.frame();
    const struct {
        std::function<SmartPtr<Yx::EventHandler>()> make;
        const char* says;
    } modes[] = {
        {[] { return make<ObjectTranslatingHandler>(); }, "Move Object: drag the selected object to move it"},
        {[] { return make<ObjectRotatingHandler>(); }, "Turn Object: drag to turn the selected object"},
        {[] { return make<ObjectRollingHandler>(); }, "Roll Object: drag around the selected object to roll it"},
        {[] { return make<ObjectRotatingXHandler>(); }, "Turn Object about X: drag around the selected object"},
        {[] { return make<ObjectRotatingYHandler>(); }, "about its own Y axis"},
        {[] { return make<ObjectRotatingZHandler>(); }, "about its own Z axis"},
    };
    constexpr const char* NothingSelected =
        ": nothing is selected to work on; a click on an object selects it; Escape ends.";
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.says);
        const auto says = [&](bool selected) { return selected ? shows(mode.says) : shows(NothingSelected); };
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected" : "nothing selected");
            model->setSelection(selected ? Yx::SelectionList{pipe} : Yx::SelectionList{});
            view.frame();
            view.host->setEventHandler(mode.make());
            EXPECT_TRUE(says(selected)) << "from the start: " << shown().utf8();
            EXPECT_THAT(shown().utf8(),
                        testing::EndsWith(selected ? "; Escape ends the tool, or during a drag puts the object back."
                                                   : "; Escape ends."));
            // A drag and not a click, which would select the pipe under the cursor and change the
            // prompt.
            drag(Middle, Middle + Vec2i(20, 0));
            EXPECT_TRUE(says(selected)) << "after a drag: " << shown().utf8();

            // Another tool for a while, and back with Escape.
            const auto other = make<SetReferencePointHandler>();
            // Temporary, so that Escape gives the view back to the mode, which must then show its
            // prompt anew.
            other->setTemporary(true);
            view.host->setEventHandler(other);
            tap(Key::Escape);
            EXPECT_TRUE(says(selected)) << "back from another tool: " << shown().utf8();
        }
        model->setSelection({});
        view.frame();
        // The last mode is still installed while the selection has been emptied. The pixel shows
        // the side of the pipe, so the click selects it, and the prompt must change to the mode's
        // own.
        click(view.pixelOf({0, -1, 0}));
        EXPECT_TRUE(shows(mode.says)) << "once a click has selected an object: " << shown().utf8();
    }

    model->setSelection({});
    const auto points = make<SetReferencePointHandler>();
    points->setTemporary(true);
    view.host->setEventHandler(points);
    EXPECT_TRUE(shows("Set Reference Points: click on the scans or on an object")) << shown().utf8();
    // A miss keeps the tool and changes the prompt; the hit after it brings the first prompt back.
    click({5, 5});
    EXPECT_TRUE(shows("there is no point of the scans or of an object there")) << shown().utf8();
    click(view.pixelOf({0, -1, 0}));
    EXPECT_TRUE(shows("Set Reference Points: click on the scans or on an object")) << shown().utf8();
    view.host->installDefaultHandler();
}

/// A site of two stations, whose points lie in the project's cloud or each in a cloud of its own.
struct FreeModesOnStations : State {
    FreeModesOnStations() : State(Yx::ViewerRole::Main, make<AnsweringApp>()) {}
    AnsweringApp& listening() const { return static_cast<AnsweringApp&>(*app); }

    /// A press, two moves and a release.
    void dragBy(Vec2i by)
    {
        moveTo(Middle);
        press(Left);
        // The way is split in two, so that a message sent for each refused move would come twice.
        moveTo(Middle + by / 2);
        moveTo(Middle + by);
        release(Left);
    }
};

TEST_F(FreeModesOnStations, AStationOfAProjectCloudSaysOnceADragThatItStaysWhileAScanWithItsOwnPointsMoves)
{
    const String reason = ": a station of a project cloud shares its points with the other stations and is placed only "
                          "with them, by their folder.";
    for (const bool project : {true, false}) {
        SCOPED_TRACE(project);
        const auto site = Yx::importSampleSite(*context, {.points = 3'000, .stations = 2}, {.projectCloud = project});
        const auto station = site->collect<Yx::PtSetObject>().at(0);
        // Copies taken before the drags. With a project cloud, the matrix of the station and that
        // of its points must both still equal them at the end.
        const Matrix placed = *station->getDTrafoOut();
        const Matrix cloudPlaced = station->getDataBase()->getTrafoToGlobal();
        model->setSelection({station});
        view.frame();
        listening().told.clear();

        use<ObjectTranslatingHandler>();
        dragBy({30, 0});
        // Read between the two drags, so that the move and the turn are proved separately.
        const Matrix moved = *station->getDTrafoOut();
        use<ObjectRotatingHandler>();
        dragBy({0, 40});
        Yx::SyncAll();
        if (project) {
            // Four refused moves in two drags give exactly two messages, one for each drag.
            EXPECT_THAT(listening().told, testing::ElementsAre("Position" + reason, "Rot. Angle" + reason));
            EXPECT_EQ(*station->getDTrafoOut(), placed);
            EXPECT_EQ(station->getDataBase()->getTrafoToGlobal(), cloudPlaced);
        } else {
            EXPECT_TRUE(listening().told.empty());
            EXPECT_NE(moved, placed);
            EXPECT_NE(*station->getDTrafoOut(), moved);
        }
        // The next pass imports another site, so this one is deselected and taken out first.
        model->setSelection({});
        site->remove();
        Yx::SyncAll();
    }
}

TEST_F(Prompts, EachOneClickSurfaceToolSaysWhatItWaitsFor)
{
    const struct {
        PickPointHandler::PickPtHandlerBehaviour purpose;
        const char* says;
    } tools[] = {
        {PickPointHandler::LevelViewObjectOneClick, "Level on Surface: click on a surface to level by it"},
        {PickPointHandler::AlignCamToPlaneOneClick, "Look at Surface: click on a surface to look at it head-on"},
        {PickPointHandler::AttachGridToSurfaceOneClick, "Grid on Surface: click on a surface to lay the grid on it"},
        {PickPointHandler::CreateClippingBoxOneClick,
         "Clipping Box on Surface: click on a surface to put a clipping box on it"},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.says);
        view.host->setEventHandler(make<PickPointHandler>(tool.purpose));
        EXPECT_TRUE(shows(tool.says)) << shown().utf8();
        EXPECT_TRUE(shows("; Escape ends.")) << shown().utf8();
        // Takes the tool away, so that the next one starts from the view's default handler.
        view.host->installDefaultHandler();
    }
}

} // namespace
} // namespace Yx3d
