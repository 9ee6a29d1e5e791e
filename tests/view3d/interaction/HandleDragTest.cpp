/*
 * Drags, turns, scales and moves a selected clipping box by its handles with simulated mouse and
 * keys, and checks the matrix that results. The fixture selects the box and draws a frame, after
 * which the current manipulator carries the handles; a press on a handle then puts a manipulation
 * handler in place, whose behaviour for the left button depends on the kind of handle. Other tests
 * set up such a handler by hand, giving it a start by a middle press and a handle by name. Further
 * checks cover the undo list, the model's changed mark, Escape and the return to the default
 * handler.
 */
#include "User.h"

#include "fits/ObjectFits.h"
#include "model/ClippingBox.h"
#include "view3d/interaction/ObjectManipulationBehaviours.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/interaction/_3ManipulatorVisHelper.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3LegacyManipulator.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/shapes/_3BoxBase.h"
#include "view3d/viewer/PickDescriptor.h"

#include <functional>

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
using History = std::vector<Matrix>;
namespace Key = Yx::Key;

/// A tool, put in place as a user would, and where its drag begins and how far it goes.
struct DragTool {
    // Names the tool in failure messages.
    const char* what;
    std::function<void()> take;
    // The pixel of the press, and the whole way of the drag in pixels from there.
    Vec2i from, by;
};

/// A clipping box of edge 4 at the origin, selected, so that its scale handles show; seen from 10 down the y axis.
struct Handles : User {
    Handles()
    {
        // The box's size is the scale in its matrix, so its faces stand at -2 and 2 on each axis.
        // The tests aim at 2.3 along x to hit the scale handle just off the face.
        box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
        add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
        view.frame();
        model->setSelection({box});
        // The order matters: the first frame gives the box its node, and the manipulator is
        // fetched only after the selection has been drawn.
        view.frame();
        manipulator = dynamicCast<_3Transform>(_3Models::context()->manipulators().getManipulatorCurrent());
    }

    /// Toggles to the next set of handles: scale, rotate, move.
    void nextHandles()
    {
        // Asks the box's node to change its handles, and draws so that the next press meets the
        // new set. The sets go round in a circle, so a test has to know which one is showing.
        dynamicCast<_3BoxBase>(view.nodeOf(box))->toggleManipulatorHandles();
        view.frame();
    }

    SmartPtr<_3Object> handleNamed(const String& name) const
    {
        // The handles are gathered by a walk over the scene graph, which needs the scene's read
        // lock.
        const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
        Gather3dManipulationHandlesVisitor handles;
        manipulator->traverseVisitor(handles, Walk::PreAndDone);
        for (const auto& handle : handles.getList()) {
            // The name sits on the handle's parent and not on the handle that a drag takes.
            if (handle->getParent()->getName() == name)
                return handle;
        }
        // This marks the test as failed but does not stop it, so a caller that goes on to use the
        // handle still has to check for null.
        ADD_FAILURE() << "no handle " << name;
        return nullptr;
    }

    Vec3d<double> edges() const
    {
        // Rows 0 to 2 hold the box's axes with their scale, so their lengths are the edges even
        // when the box is turned. The translation is in row 3, entries 12 to 14.
        const Matrix trafo = *box->getDTrafoOut();
        return {trafo.getRow(0).length(), trafo.getRow(1).length(), trafo.getRow(2).length()};
    }
    Vec3d<double> centre() const { return box->getDTrafoOut()->getTranslation(); }

    History undoList() const
    {
        // The list is kept as an attribute of the manipulator itself. The tests read it after a
        // first drag, and its last entry is the state at the latest release.
        return manipulator->findAttribute<History>(Yx::AttrStrings::key(Yx::Message::TrafoUndo))->get();
    }

    /// How far the cursor moves at that distance from the camera along a row of pixels.
    double worldPerPixels(int pixels, double distance = 10) const
    {
        // Both pixels are taken back to world space at the same depth, so their distance is the
        // width that the pixels cover there. The default of 10 is the depth of the origin from the
        // starting camera.
        const auto camera = view.camera();
        const auto at = [&](int x) { return camera->fromClipSpaceToWorld({x, Middle.y}, -distance, Size.x, Size.y); };
        return (at(Middle.x + pixels) - at(Middle.x)).length();
    }

    /// Left press, moves in steps of 10 pixels, release.
    void dragInSteps(Vec2i from, Vec2i by)
    {
        moveTo(from);
        press(Left);
        // The longer side sets the number of steps: (40, 0) gives four moves, to 10, 20, 30 and
        // 40. A drag shorter than 10 pixels would make no move at all.
        const int steps = std::max(std::abs(by.x), std::abs(by.y)) / 10;
        for (int step = 1; step <= steps; ++step)
            moveTo(from + by * step / steps);
        release(Left);
    }

    int handlerType() const { return handler()->getType(); }

    std::vector<DragTool> freeTools(Vec2i from);
    template <class Placement>
    void expectDragsMarkOnlyWhatTheyChange(const std::vector<DragTool>& tools, const std::function<void()>& putBack,
                                           const std::function<Placement()>& placement);

    const SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
    SmartPtr<_3Transform> manipulator;
};

TEST_F(Handles, APressLeavesATemporaryHandlerAndTheReleaseHandsTheViewBackSelectingNothing)
{
    ASSERT_TRUE(manipulator);
    moveTo(view.pixelOf({2.3f, 0, 0}));
    press(Left);
    EXPECT_EQ(handlerType(), HandlerType::ObjectManipulation);
    const auto drag = dynamicCast<ObjectManipulationHandler>(handler());
    ASSERT_TRUE(drag);
    // The handle beyond the +x face scales along one axis, so that is the behaviour the press has
    // to choose.
    EXPECT_TRUE(dynamic_cast<ObjectManipulationScale1DBehavior*>(drag->getLeftMouseButtonBehaviour()));
    EXPECT_EQ(cursor(), Yx::CursorId::Pointer3d);
    release(Left);
    clock.advance(1);
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying);
    EXPECT_THAT(model->getSelectionList(), testing::ElementsAre(box)) << "the release selects nothing anew";
    handler()->OnRButtonDown(Yx::MouseFlag::RightButton, Middle);
    EXPECT_FALSE(handler()->OnRButtonUp(0, Middle)) << "a plain right click is left to the host";
}

TEST_F(Handles, AnAxisScaleGrowsByTheDragAndKeepsTheFarFaceUnlessItScalesFromTheCentre)
{
    const Vec2i onHandle = view.pixelOf({2.3f, 0, 0});
    // Measured before the drag, at the depth of the box's centre.
    const double moved = worldPerPixels(40);
    dragInSteps(onHandle, {40, 0});
    EXPECT_NEAR(edges().x, 4 + moved, 1e-3);
    // The edge grows by the whole drag and the centre moves by half of it. If the drag covers 1,
    // the edge becomes 5 and the centre 0.5, and 0.5 - 2.5 leaves the far face at -2.
    EXPECT_NEAR(centre().x - edges().x / 2, -2, 1e-3) << "the far face stays";
    EXPECT_NEAR(edges().y, 4, 1e-5);

    // With this setting on, an axis scale works from the centre and no longer holds the far face.
    app->set(Yx::AppInterface::ManipulationFeedback, true);
    const double before = edges().x;
    // The first drag moved the centre sideways, so it is now a little more than 10 from the camera
    // and a pixel covers slightly more there.
    const double fartherMoved = worldPerPixels(40, (Vec3d<double>(Start) - centre()).length());
    const Vec2i onFarHandle = view.pixelOf({float(centre().x - before / 2 - 0.3), 0, 0});
    dragInSteps(onFarHandle, {-40, 0});
    EXPECT_NEAR(edges().x, before + fartherMoved, 1e-3) << "the handle on the negative side grows outwards too";
    // The first drag left the low face at -2, so the centre stood at half the edge beyond it, and
    // the second drag must not move it.
    EXPECT_NEAR(centre().x, before / 2 - 2, 1e-3) << "from the centre, which stays";
}

TEST_F(Handles, ADragKeepsEveryDigitOfTheEntriesThatItDoesNotChange)
{
    // Numbers that single precision does not hold, as a typed or saved box has them.
    const Matrix placed = Matrix::scaling({4, 1.6, 4.2}) * Matrix::translation({0, 0.3, 0.1});
    /// A drag of one handle by the middle button's start and the left button's move, as the toolbar's handles go,
    /// after `toggles` turns to the next set of handles.
    const auto dragHandle = [&](int toggles, const char* name, Vec2i from, Vec2i to) {
        // The toggles count from the scale handles, which show again after each new selection: one
        // leads to the rotation handles, two to the move handles.
        for (int toggle = 0; toggle < toggles; ++toggle)
            nextHandles();
        const auto drag = make<ObjectManipulationHandler>(true, false);
        drag->setTemporary(true);
        view.host->setEventHandler(drag);
        drag->OnMButtonDown(0, from);
        drag->setHandle(handleNamed(name), Yx::MouseFlag::LeftButton, from);
        drag->OnMouseMove(Yx::MouseFlag::LeftButton, to);
        drag->OnLButtonUp(0, to);
    };
    // Entries are numbered row by row, four to a row. Entries 12 and 14 are the x and z of the
    // centre; 0, 2, 8 and 10 are the x and z parts of the box's x and z axes, which are what a
    // turn about y mixes.
    const struct {
        const char* what;
        std::function<void()> drag;
        /// The entries that the drag changes; every other keeps its digits.
        std::vector<int> changed;
    } table[] = {
        // The x scale, and the centre that moves with it so that the far face stays.
        {"scale along x",
         [&] {
             dragInSteps(view.pixelOf({2.3f, 0.3f, 0.1f}), {40, 0});
         },
         {0, 12}},
        // In the plane y = 0.3 of the box's centre.
        {"move in the plane of a face",
         [&] { dragHandle(2, "Move y negative", Middle + Vec2i(-10, 5), Middle + Vec2i(35, -25)); },
         {12, 14}},
        // About the box's own centre, so that its place and its y axis stay.
        {"turn about y",
         [&] { dragHandle(1, "Rotate y", Middle + Vec2i(-60, 0), Middle + Vec2i(-30, 50)); },
         {0, 2, 8, 10}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        box->setDTrafoOut(placed);
        // Dropping the selection and making it again, with a frame after each, brings a fresh
        // manipulator with its scale handles showing. Without it a row would start from whichever
        // set the row before left.
        model->setSelection({});
        view.frame();
        model->setSelection({box});
        view.frame();
        manipulator = dynamicCast<_3Transform>(_3Models::context()->manipulators().getManipulatorCurrent());
        ASSERT_TRUE(manipulator);
        row.drag();
        const Matrix dragged = *box->getDTrafoOut();
        // Without this check a drag that missed its handle would pass, since all entries would
        // then be equal.
        ASSERT_NE(dragged, placed) << "the drag changed the box";
        for (int entry = 0; entry < 16; ++entry) {
            if (std::ranges::find(row.changed, entry) == row.changed.end()) {
                // The comparison is exact on purpose: a trip through single precision would alter
                // 1.6 or 0.3 by a few hundred-millionths, which a tolerance would hide.
                EXPECT_EQ(dragged[entry], placed[entry]) << entry;
            }
        }
    }
}

TEST_F(Handles, TinyStepsAndStepsToNothingLeaveAnAxisScaleAlone)
{
    const Vec2i onHandle = view.pixelOf({2.3f, 0, 0});
    moveTo(onHandle);
    press(Left);
    handler()->OnMouseMove(flags(), onHandle);
    EXPECT_NEAR(edges().x, 4, 1e-6);
    // A thousand pixels inwards goes far past the opposite face. The step is dropped as a whole
    // and not cut short at some smallest size, so the edge is still 4.
    moveTo(onHandle - Vec2i(1000, 0));
    EXPECT_NEAR(edges().x, 4, 1e-6) << "it would have turned inside out";
    release(Left);
}

TEST_F(Handles, ProportionalScaleGoesByTheCameraDistance)
{
    const Vec2i onCorner = view.pixelOf({-2.15f, -2.15f, -2.15f});
    moveTo(onCorner);
    press(Left);
    const auto drag = dynamicCast<ObjectManipulationHandler>(handler());
    ASSERT_TRUE(drag &&
                dynamic_cast<ObjectManipulationScaleProportionalBehavior*>(drag->getLeftMouseButtonBehaviour()));
    EXPECT_EQ(cursor(), Yx::CursorId::ScaleProportional);
    moveTo(onCorner + Vec2i(-20, 0));
    // The scale factor is 1 plus the outward way divided by the distance of 10 from the camera.
    // This corner is on the left of the view, so a move to the left leads outwards.
    const double outwards = 1 + worldPerPixels(20) / 10;
    EXPECT_NEAR(edges().x, 4 * outwards, 1e-3);
    moveTo(onCorner);
    // Each step multiplies the size reached so far, so going back does not quite restore it: with
    // a share of 0.05, 1.05 times 0.95 gives 0.9975.
    EXPECT_NEAR(edges().z, 4 * outwards * (1 - worldPerPixels(20) / 10), 1e-3);
    release(Left);

    // Turned half round, the same handle is still outwards from the centre.
    box->setDTrafoOut(Matrix::scaling({4, 4, 4}) * Matrix::rotation({0, 0, 1}, std::numbers::pi));
    view.frame();
    // The half turn about z takes the corner at (-, -, -) to (+, +, -), on the right of the view,
    // so outwards is now to the right. The box was reset to edge 4 just before.
    const Vec2i onTurned = view.pixelOf({2.15f, 2.15f, -2.15f});
    moveTo(onTurned);
    press(Left);
    moveTo(onTurned + Vec2i(20, 0));
    release(Left);
    EXPECT_NEAR(edges().x, 4 * (1 + worldPerPixels(20) / 10), 1e-3);
}

TEST_F(Handles, AMoveKeepsThePlanePointUnderTheCursorAndShowsThePlaneMeanwhile)
{
    // Two toggles lead from the scale handles past the rotation handles to the move handles.
    nextHandles();
    nextHandles();
    const auto handle = handleNamed("Move y negative");
    ASSERT_TRUE(handle);
    const Vec2i onPatch = view.pixelOf({0.6f, -2, 0});
    moveTo(onPatch);
    press(Left);
    auto drag = dynamicCast<ObjectManipulationHandler>(handler());
    ASSERT_TRUE(drag);
    const auto* move = dynamic_cast<ObjectManipulationMove2DBehavior*>(drag->getLeftMouseButtonBehaviour());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->getVisHelper()->getDrawMode(), _3ManipulatorVisHelper::MovePlane);
    const auto plane = move->getVisHelper()->getPlaneAspect();
    ASSERT_TRUE(plane);
    EXPECT_TRUE(plane->getVisibleFlg() && plane->isHighlighted());
    EXPECT_EQ(plane->getParent(), manipulator.get());

    // The patch lies in the plane y = -2, at 8 from the camera.
    const auto camera = view.camera();
    // Depth 10 is that of the plane y = 0 through the box's centre, and the box is expected to
    // travel as far as the cursor does in that plane. Pixel rows count from the top and the
    // camera's from the bottom, hence the flip of y.
    const auto onPlane = [&](Vec2i pixel) {
        return camera->fromClipSpaceToWorld({pixel.x, Size.y - pixel.y}, -10, Size.x, Size.y);
    };
    moveTo(onPatch + Vec2i(30, -20));
    const Vec3d<double> expected = onPlane(onPatch + Vec2i(30, -20)) - onPlane(onPatch);
    EXPECT_NEAR(centre().x, expected.x, 1e-3);
    EXPECT_NEAR(centre().z, expected.z, 1e-3);
    EXPECT_NEAR(centre().y, 0, 1e-6) << "the centre stays in its plane";
    release(Left);
    // The test's own reference would keep the handler, and the plane it shows, alive after the
    // release, so it is given up before the plane is checked.
    drag.reset();
    EXPECT_FALSE(plane->getParent()) << "the plane leaves with the drag";
}

TEST_F(Handles, AMoveFollowsTheCursorInATurnedViewToo)
{
    nextHandles();
    nextHandles();
    view.lookAt({5, -9, 4});
    const Vec2i from = Middle + Vec2i(-10, 5), to = Middle + Vec2i(35, -25);
    const auto drag = make<ObjectManipulationHandler>(true, false);
    drag->setTemporary(true);
    view.host->setEventHandler(drag);
    // The middle press gives the drag its starting pixel; the moves that follow carry the left
    // button's flag.
    drag->OnMButtonDown(0, from);
    drag->setHandle(handleNamed("Move y negative"), Yx::MouseFlag::LeftButton, from);
    drag->OnMouseMove(Yx::MouseFlag::LeftButton, to);

    // Where the cursor meets the plane y = 0, through the box's centre.
    const auto onPlane = [&](Vec2i pixel) {
        // The ray is followed to where its y becomes 0. From y = -9 with a direction whose y is
        // 0.8, the quotient is -11.25, so the point lies 11.25 along the ray.
        const auto ray = view.camera()->getRayFromViewportCoordDouble({pixel.x, Size.y - pixel.y}, Size.x, Size.y);
        return ray.origin - ray.direction * (ray.origin.y / ray.direction.y);
    };
    EXPECT_THAT(centre(), IsNear(onPlane(to) - onPlane(from), 1e-3));
    drag->OnLButtonUp(0, to);
}

TEST_F(Handles, AMoveSeenAlongItsPlaneDoesNothingAndKeepsTheToolbar)
{
    nextHandles();
    nextHandles();
    // Counts the runs of the host's command that hides the floating toolbar. It has to exist
    // before the drag to notice one.
    const CountingCommand hide("Host:HideFloatingToolbar");
    // The handle on the +x face is seen from 79 degrees off its normal.
    const auto drag = make<ObjectManipulationHandler>(true, false);
    drag->setTemporary(true);
    view.host->setEventHandler(drag);
    drag->OnMButtonDown(0, Middle);
    drag->setHandle(handleNamed("Move x"), Yx::MouseFlag::LeftButton, Middle);
    const auto* move = dynamic_cast<ObjectManipulationMove2DBehavior*>(drag->getLeftMouseButtonBehaviour());
    ASSERT_TRUE(move);
    // The camera is at (0, -10, 0) and the handle's face at x = 2, so the line of sight is nearly
    // in the plane of the move, where a small step of the cursor would mean a very long way. The
    // drag is refused before anything changes, so the centre is compared exactly.
    EXPECT_FALSE(move->checkViewAngle());
    drag->OnMouseMove(Yx::MouseFlag::LeftButton, Middle + Vec2i(30, 10));
    EXPECT_EQ(centre(), Vec3d<double>());
    EXPECT_EQ(hide.runs, 0);

    // From here the line to the face is (4.1, -10), about 68 degrees off the normal. The limit
    // therefore lies somewhere between 68 and 79 degrees.
    view.lookAt({6.1, -10, 0});
    EXPECT_TRUE(move->checkViewAngle()) << "from 68 degrees it moves";
    drag->OnLButtonUp(0, Middle);
}

TEST_F(Handles, ARotationTurnsWithTheCursorAboutTheObjectsOwnCentreAndWrapsTheDrawnAngle)
{
    nextHandles();
    const auto handle = handleNamed("Rotate y");
    ASSERT_TRUE(handle);
    // A press on the ring itself, left of the centre.
    view.host->setEventHandler(make<ObjectManipulationHandler>(true, false));
    const auto dragging = dynamicCast<ObjectManipulationHandler>(handler());
    dragging->setHandle(handle, Yx::MouseFlag::LeftButton, Middle + Vec2i(-60, 0));
    auto* rotate = dynamic_cast<ObjectManipulationRotateBehavior*>(dragging->getLeftMouseButtonBehaviour());
    ASSERT_TRUE(rotate);
    // Axes are numbered from 0, so 1 is y.
    EXPECT_EQ(rotate->getRotationAxis(), 1);
    // The middle button gives the drag its start.
    dragging->OnMButtonDown(0, Middle + Vec2i(-60, 0));

    // Counter-clockwise on the screen, with the y axis pointing away from the viewer.
    dragging->OnMouseMove(Yx::MouseFlag::LeftButton, Middle + Vec2i(0, 60));
    // The cursor goes from left of the centre to below it, as pixel rows count downwards. That is
    // a quarter turn, negative about +y.
    EXPECT_NEAR(rotate->getRotationAngle(), -std::numbers::pi / 2, 1e-3);
    const Matrix turned = *box->getDTrafoOut();
    EXPECT_NEAR(turned.getTranslation().length(), 0, 1e-5) << "about its centre";
    EXPECT_NEAR(turned.getRow(0).length(), 4, 1e-4) << "and keeping its size";
    // The box's x axis pointed right and now points up the screen, along +z.
    EXPECT_NEAR(turned.getRow(0).normalized().z, 1, 1e-3);
    const auto aid = rotate->getVisHelper();
    EXPECT_EQ(aid->getDrawMode(), _3ManipulatorVisHelper::RotateAid);
    const float radius = aid->getCircleDir().length();
    const Matrix handleToRoot = handle->calcTrafoTo(&view.scene());
    const double smallest =
        std::min({handleToRoot.getRow(0).length(), handleToRoot.getRow(1).length(), handleToRoot.getRow(2).length()});
    // The aid's circle is sized by the smallest of the handle's three scales, so a handle that is
    // stretched along one axis does not enlarge it.
    EXPECT_NEAR(radius, 1.25 * smallest, 1e-4);

    for (const Vec2i to : {Vec2i(60, 0), Vec2i(0, -60), Vec2i(-60, 0), Vec2i(0, 60), Vec2i(60, 0)})
        dragging->OnMouseMove(Yx::MouseFlag::LeftButton, Middle + to);
    // Six quarters back in all, of which the aid shows what is left after a whole turn.
    EXPECT_LE(std::abs(aid->getAngle()), 2 * std::numbers::pi + 1e-6);
    // Six quarters make three times pi; less one whole turn, pi is left. The cosine is compared
    // because it is the same for either sign.
    EXPECT_NEAR(std::cos(aid->getAngle()), -1, 1e-3);
    EXPECT_EQ(aid->getCircleDir().length(), radius) << "fixed at the first step";
    dragging->OnLButtonUp(0, Middle);
}

TEST_F(Handles, APressAndReleaseWithoutMovingLeavesTwoEqualEntriesAndAMiddleReleaseEndsADrag)
{
    const Vec2i onHandle = view.pixelOf({2.3f, 0, 0});
    moveTo(onHandle);
    press(Left);
    release(Left);
    // The first drag records where it began as well as where it ended, and without a move the two
    // are the same.
    ASSERT_EQ(undoList().size(), 2u);
    EXPECT_EQ(undoList()[0], undoList()[1]);

    moveTo(onHandle);
    press(Left);
    moveTo(onHandle + Vec2i(20, 0));
    handler()->OnMButtonUp(0, onHandle + Vec2i(20, 0));
    // A later drag adds one entry, and a release of the middle button records it just as the left
    // one does.
    EXPECT_EQ(undoList().size(), 3u);
    EXPECT_NEAR(undoList().back()[0], edges().x, 1e-5);
}

TEST_F(Handles, EscapeEndsAHandleDragWhereItBeganAndKeepsTheDragsReleasedBefore)
{
    const Vec2i onHandle = view.pixelOf({2.3f, 0, 0});
    dragInSteps(onHandle, {40, 0});
    const double released = edges().x;
    ASSERT_GT(released, 4.5);
    const History undone = undoList();

    // The handle has moved along with the face, so the second press aims 0.3 beyond where the face
    // now stands.
    const Vec2i onMovedHandle = view.pixelOf({float(centre().x + released / 2 + 0.3), 0, 0});
    moveTo(onMovedHandle);
    press(Left);
    ASSERT_EQ(handlerType(), HandlerType::ObjectManipulation);
    moveTo(onMovedHandle + Vec2i(30, 0));
    // Makes sure that the second drag had changed the box before Escape takes it back.
    ASSERT_GT(edges().x, released + 0.5);
    tap(Key::Escape);
    EXPECT_NEAR(edges().x, released, 1e-5);
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying) << "the drag has ended";

    const Vec3f eyeBefore = eye();
    // The left button is still down after Escape, so these events reach the default handler, which
    // could otherwise take them for a turn of the view or for a click that selects.
    moveTo(onMovedHandle + Vec2i(60, 20));
    release(Left);
    EXPECT_NEAR(edges().x, released, 1e-5) << "the rest of it scales nothing";
    EXPECT_THAT(eye(), IsNear(eyeBefore, 1e-6)) << "nor turns the view";
    EXPECT_EQ(undoList().size(), undone.size()) << "and leaves nothing to undo";
    EXPECT_THAT(model->getSelectionList(), testing::ElementsAre(box));
}

/// A drag of each tool on the selected object marks the model as changed, and Escape during it leaves the model as
/// it was at the press. `putBack` places the object where each drag begins, and `placement` tells where it is.
template <class Placement>
void Handles::expectDragsMarkOnlyWhatTheyChange(const std::vector<DragTool>& tools,
                                                const std::function<void()>& putBack,
                                                const std::function<Placement()>& placement)
{
    struct Case {
        const char* what;
        bool changedBefore, escaped, changedAfter;
    };
    // The mark after the drag is the one from before it, unless the drag was released. The third
    // row shows that Escape restores the earlier mark and does not simply clear it.
    const Case cases[] = {
        {"a released drag", false, false, true},
        {"an escaped drag", false, true, false},
        {"an escaped drag after another change", true, true, true},
    };
    for (const DragTool& tool : tools) {
        // Runs once for each tool and not for each case, because taking a handle may toggle to the
        // next set, and a second toggle would show the wrong one.
        tool.take();
        for (const Case& row : cases) {
            putBack();
            view.frame();
            Yx::SyncAll();
            const Placement before = placement();
            // Putting the object back changes the model too, so the mark is set after that has
            // been worked off and just before the press.
            context->setModified(row.changedBefore);
            moveTo(tool.from);
            press(Left);
            for (int step = 1; step <= 3; ++step) {
                moveTo(tool.from + tool.by * step / 3);
                // The program runs what waits for it between mouse moves.
                Yx::SyncAll();
            }
            // A drag that missed the object would leave the mark alone and make the escaped cases
            // pass for nothing.
            ASSERT_NE(placement(), before) << tool.what << " moves the object";
            if (row.escaped)
                tap(Key::Escape);
            // The button is let go after Escape as well, and that late release must not mark the
            // model either.
            release(Left);
            Yx::SyncAll();
            EXPECT_EQ(context->isModified(), row.changedAfter) << row.what << " of " << tool.what;
            clock.advance(1);
        }
    }
}

/// The free tools, each from `from` by 30 pixels to the right.
std::vector<DragTool> Handles::freeTools(Vec2i from)
{
    // The move has to stay first: the test with fitted objects takes the front entry for the
    // shapes that a turn does not change.
    return {
        {"Move Object", [this] { use<ObjectTranslatingHandler>(); }, from, {30, 0}},
        {"Turn Object", [this] { use<ObjectRotatingHandler>(); }, from, {30, 0}},
        {"Roll Object", [this] { use<ObjectRollingHandler>(); }, from, {30, 0}},
        {"Turn Object about X", [this] { use<ObjectRotatingXHandler>(); }, from, {30, 0}},
        {"Turn Object about Y", [this] { use<ObjectRotatingYHandler>(); }, from, {30, 0}},
        {"Turn Object about Z", [this] { use<ObjectRotatingZHandler>(); }, from, {30, 0}},
    };
}

TEST_F(Handles, ADragMarksTheModelChangedAndEscapeLeavesItAsItWasBeforeTheDrag)
{
    const auto plain = [this] { view.host->installDefaultHandler(); };
    // Each toggle goes one set further, so the order of the list counts: the scale handles are
    // dragged first, then one toggle shows the rotation handles and another the move handles.
    const auto toggle = [this] { nextHandles(); };
    // Off every handle, on the face towards the camera.
    std::vector<DragTool> tools = freeTools(view.pixelOf({1, -2, 1}));
    tools.insert(tools.end(), {
                                  {"a scale handle", plain, view.pixelOf({2.3f, 0, 0}), {30, 0}},
                                  {"a corner's even scale", plain, view.pixelOf({-2.15f, -2.15f, -2.15f}), {-30, 0}},
                                  // The ring of the turn about y, left of the centre.
                                  {"a rotation handle", toggle, Middle + Vec2i(-60, 0), {60, 60}},
                                  {"a move handle", toggle, view.pixelOf({0.6f, -2, 0}), {30, -20}},
                              });
    expectDragsMarkOnlyWhatTheyChange<Matrix>(
        tools,
        [this] {
            box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
        },
        [this] { return *box->getDTrafoOut(); });
}

TEST_F(Handles, AFittedObjectMarksTheModelAsAnyOtherThoughItsFiguresFollowItThroughTheDrag)
{
    // A wall of scan points behind where the objects stand, which their fits measure.
    const auto wall = add(loadedGridScan(10, 10, flatWall(0.1), "Wall"));
    wall->setDTrafoOut(Matrix::translation({-0.5, 0.5, 0.5}));
    // Gives the object a fit over the whole rectangle of the wall's points, and returns the object
    // so that it can stand in the table below.
    const auto fitOn = [&](SmartPtr<Yx::Object3d> object, SmartPtr<Yx::ShapeFit> fit) {
        fit->setSelectionData(make<Yx::RectSelection>(*wall->getPointSet(), wall->getPointSet()->getRect()));
        object->addChild(fit);
        // As read from a model file: its figures are those of where it stands.
        fit->set(Yx::ObjectFit::UsedPoints, 100);
        return object;
    };
    const auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Radius, 0.5);
    const auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Normal, {0, -1, 0});
    const Vec2i onObject = view.pixelOf({0.1f, -0.5f, 0.1f});
    const std::vector<DragTool> moveOnly(1, freeTools(onObject).front());
    // A turn leaves a ball and a point as they are.
    const std::pair<SmartPtr<Yx::Object3d>, std::vector<DragTool>> kinds[] = {
        {fitOn(sphere, make<Yx::SphereFit>()), moveOnly},
        {fitOn(plane, make<Yx::PlaneFit>()), freeTools(onObject)},
        {fitOn(make<Yx::Point3d>(), make<Yx::PointFit>()), moveOnly},
    };
    for (const auto& [object, tools] : kinds) {
        add(object);
        const auto fit = object->collect<Yx::ShapeFit>().front();
        model->setSelection({object});
        view.frame();
        Yx::SyncAll();
        const auto figures = [fit] {
            return std::tuple(fit->get(Yx::ObjectFit::UsedPoints), fit->get(Yx::ObjectFit::MeanDistance));
        };
        // Read before anything moves the object, so these are the figures that it came with.
        const auto fitted = figures();
        // Where each drag begins, as read.
        const auto putBack = [object] {
            object->set(Yx::Object2d::Position, {});
            if (auto* plane = dynamicCast<Yx::Plane>(object.get()))
                plane->set(Yx::Plane::Normal, {0, -1, 0});
        };
        object->set(Yx::Object2d::Position, {0.05, 0, 0.05});
        Yx::SyncAll();
        // Proves that the fit follows the object. If it did not, the comparison at the end would
        // hold even for figures that were never put back.
        ASSERT_NE(figures(), fitted) << "the fit measures its points where the object goes";
        putBack();
        // For an object without a normal the second half stays zero, so the comparison rests on
        // the position.
        const auto placement = [object] {
            const auto* plane = dynamicCast<Yx::Plane>(object.get());
            return std::pair(object->get(Yx::Object2d::Position),
                             plane ? plane->get(Yx::Plane::Normal) : Vec3d<double>());
        };
        expectDragsMarkOnlyWhatTheyChange<std::pair<Vec3d<double>, Vec3d<double>>>(tools, putBack, placement);
        putBack();
        Yx::SyncAll();
        EXPECT_EQ(figures(), fitted) << object->getClassType()->getName()
                                     << ": back where it was read, its figures are those read";
        {
            const Yx::AllocMain lock;
            // The object is taken away before the next one comes, since they stand in the same
            // place and would hide each other. The lock ends with the block, before the view
            // draws.
            model->rmChild(object.get());
        }
        view.frame();
    }
}

TEST_F(Handles, ARightPressEndsAStepWithoutTheLeftButton)
{
    const auto step = make<ObjectManipulationHandler>(false, false);
    step->setTemporary(true);
    view.host->setEventHandler(step);
    // No button is given with the handle, so this is a step without a drag, which a right press
    // must be able to end.
    step->setHandle(handleNamed("Scale x"), 0, Middle);
    ASSERT_TRUE(step->getLeftMouseButtonBehaviour());
    press(Right);
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying);
    release(Right);
}

TEST_F(Handles, WithoutAManipulatorOrAKnownKindAHandleDoesNothingAndTheReleaseStillHandsBack)
{
    // A handle straight below the root.
    const auto stray = make<_3Transform>();
    const auto knob = make<_3Object>();
    stray->addChild(knob);
    view.addNode(stray);
    const auto alone = make<ObjectManipulationHandler>(true, false);
    alone->setTemporary(true);
    view.host->setEventHandler(alone);
    // Nothing above this handle is a manipulator, so no behaviour is chosen and the handler has
    // nothing to do.
    alone->setHandle(knob, 0, Middle);
    EXPECT_FALSE(alone->getLeftMouseButtonBehaviour());
    Yx::InputState::setKeyDown(Left, true);
    moveTo(Middle + Vec2i(5, 0));
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying) << "it leaves at its next event";

    const auto handle = handleNamed("Scale x");
    // Overwrites the marks by which a handle tells its kind and axis with values that lead to no
    // behaviour, although this handle does belong to a manipulator.
    handle->getParent()->findAttribute<int>(Yx::AttrNames::key(Yx::AttrName::HandleKind))->setValue(16);
    handle->getParent()->findAttribute<int>(Yx::AttrNames::key(Yx::AttrName::HandleAxis))->setValue(3);
    const auto odd = make<ObjectManipulationHandler>(true, false);
    odd->setTemporary(true);
    view.host->setEventHandler(odd);
    odd->setHandle(handle, 0, Middle);
    EXPECT_FALSE(odd->getLeftMouseButtonBehaviour());
    odd->OnMouseMove(Yx::MouseFlag::LeftButton, Middle + Vec2i(30, 0));
    EXPECT_NEAR(edges().x, 4, 1e-9);
    Yx::InputState::setKeyDown(Left, false);
    // The release still counts as handled, and the temporary handler gives the view back even
    // though it never had a behaviour.
    EXPECT_TRUE(odd->OnLButtonUp(0, Middle));
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying);
}

TEST_F(Handles, TheKeypadTurnsInGrowingStepsAndMovesAPixel)
{
    nextHandles();
    // The angle of the box's x axis in the xz plane. The scale of 4 is in both arguments and
    // cancels out.
    const auto angleOf = [&] { return std::atan2(box->getDTrafoOut()->getRow(0).z, box->getDTrafoOut()->getRow(0).x); };
    handler()->OnKeyDown(Key::Numpad0 + 7, false);
    const double first = angleOf();
    EXPECT_NEAR(std::abs(first), 0.0035, 1e-5);
    handler()->OnKeyDown(Key::Numpad0 + 7, true);
    // The second key event is marked as a repeat and turns by 0.0045 after 0.0035, so a key held
    // down speeds up.
    EXPECT_NEAR(std::abs(angleOf() - first), 0.0045, 1e-5);
    handler()->OnKeyUp(Key::Numpad0 + 7);
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying);

    box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
    // The rotation handles were showing, so one toggle leads to the move handles.
    nextHandles();
    tap(Key::Numpad0 + 4);
    // One pixel to the left, measured at the depth of the box's centre.
    EXPECT_NEAR(centre().x, -worldPerPixels(1), 1e-4);
    EXPECT_NEAR(centre().z, 0, 1e-6);
    EXPECT_EQ(handlerType(), HandlerType::ExaminingAndFlying);
}

TEST_F(Handles, AMoveHandleStaysAliveOnAManipulatorThatTheCommandsResized)
{
    nextHandles();
    nextHandles();
    const auto drag = make<ObjectManipulationHandler>(true, false);
    drag->setTemporary(true);
    view.host->setEventHandler(drag);
    drag->setHandle(handleNamed("Move y negative"), Yx::MouseFlag::LeftButton, Middle);
    const auto* move = dynamic_cast<ObjectManipulationMove2DBehavior*>(drag->getLeftMouseButtonBehaviour());
    ASSERT_TRUE(move);
    // The angle check has to depend on the direction of view alone and not on the size of the
    // handles, so it is asked once after shrinking and once after growing. The 18 steps up first
    // undo the three steps down.
    for (int step = 0; step < 3; ++step)
        Yx::UIDispatcher::run("Object3D:ManipulatorScaleDown");
    EXPECT_TRUE(move->checkViewAngle()) << "shrunk";
    for (int step = 0; step < 18; ++step)
        Yx::UIDispatcher::run("Object3D:ManipulatorScaleUp");
    EXPECT_TRUE(move->checkViewAngle()) << "grown about fourfold";
    drag->OnLButtonUp(0, Middle);
}

TEST_F(Handles, EachKindShowsItsCursors)
{
    using enum Yx::CursorId;
    // The behaviours are built on this handler and are declared after it, so they are destroyed
    // before it.
    ObjectManipulationHandler drag(true, false);
    const ObjectManipulationHandlerBehavior base(drag);
    const ObjectManipulationMove2DBehavior move(drag);
    const ObjectManipulationRotateBehavior rotate(drag);
    const ObjectManipulationScale1DBehavior scale(drag);
    const ObjectManipulationScaleProportionalBehavior even(drag);
    const struct {
        const ManipulatingHandlerBehaviour& behaviour;
        Yx::CursorId up, down;
    } cases[] = {
        {base, ScaleProportional, ScaleProportional},
        {move, Pointer3d, CameraFly},
        {rotate, Pointer3d, CameraFly},
        {scale, Pointer3d, CameraFly},
        {even, ScaleProportional, ScaleProportional},
    };
    for (const auto& [behaviour, up, down] : cases) {
        EXPECT_EQ(behaviour.getCursorShapeUp().getId(), up);
        EXPECT_EQ(behaviour.getCursorShapeDown().getId(), down);
        // With both buttons down the cursor is the same as with one.
        EXPECT_EQ(behaviour.getCursorShapeRLDown().getId(), down);
    }
}

} // namespace
} // namespace Yx3d
