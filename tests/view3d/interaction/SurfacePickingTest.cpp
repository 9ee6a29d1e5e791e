/*
 * Simulated clicks on a rendered view feed the tools that take points from a surface, and the
 * tests check what the tools make of them: triangles, planes, levelled models, clipping boxes,
 * grids and camera positions. A test usually adds scan patches, installs a temporary pick handler
 * on the host, projects a 3D point to a pixel and clicks there. The handler's behaviour then holds
 * the result, and a handler that differs from the installed one shows that the mode has ended.
 * Results that may point to either side of a surface are compared by absolute value or turned
 * round first.
 */
#include "view3d/selection/SelectionTest.h"

#include "OneClickRecording.h"

#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "support/Patience.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3BoxBase.h"

#include <future>
#include <numbers>

namespace Yx3d {
namespace {

// The floor's tilt in radians, shared by the patch and by floorNormal(), so that the expected
// normal follows when the angle changes.
constexpr double Slope = 20 * std::numbers::pi / 180;

/// Levels the model on a plane that the test chooses.
struct LevelOnPlane : AlignViewObjToPickedPointOneClickBehavior {
    using AlignViewObjToPickedPointOneClickBehavior::alignViewObjectToPlane;
    using AlignViewObjToPickedPointOneClickBehavior::AlignViewObjToPickedPointOneClickBehavior;
};

// Carries a LevelOnPlane as its left-button behaviour, so the behaviour has a handler on a host to
// work through while a test calls it directly with a normal instead of clicking.
struct LevelHandler : ManipulatingHandler {
    LevelHandler() : ManipulatingHandler(HandlerType::PickPoint)
    {
        auto level = std::make_shared<LevelOnPlane>(*this);
        level->alignNormalDirection = true;
        // The raw pointer has to be taken before the next line, because the move leaves `level`
        // empty. From then on it does not own the behaviour and is good only while the handler
        // keeps it.
        behaviour = level.get();
        setLeftMouseButtonBehaviour(std::move(level));
    }
    LevelOnPlane* behaviour;
};

// Scenery for the picks: flat patches dense enough to be hit wherever they are clicked, and a
// tilted floor whose normal is known exactly.
class SurfacePicking : public ScanUser {
protected:
    /// A square of scan points around `centre`, spanned by the two directions.
    SmartPtr<Yx::PtSetObject> addPatch(const Vec3& centre, const Vec3& right, const Vec3& up, double edge = 4)
    {
        // Both ends of an edge get a point, hence the + 1: an edge of 4 gives 401 points a side,
        // from -2 to 2 around the centre. `right` and `up` must be unit vectors, or the spacing
        // and the edge stretch with them.
        constexpr double Spacing = 0.01;
        const int count = int(edge / Spacing) + 1;
        return addScan(Yx::MemoryCloud().addWall(centre - (right + up) * (edge / 2), right * Spacing, up * Spacing,
                                                 count, {180, 180, 180}));
    }
    /// Rising away from the viewer, who looks down at it.
    void addSlopedFloor()
    {
        // The eye is in front of and above the floor, which climbs towards +y, so its upper side
        // is the one seen.
        view.lookAt({0, -6, 6}, {0, 0, 0});
        addPatch({0, 0, 0}, {1, 0, 0}, {0, std::cos(Slope), std::sin(Slope)});
    }
    // The cross product of the patch's two directions, (1, 0, 0) × (0, cos, sin). It has length 1
    // and the floor runs through the origin, so the dot product of a point with it is the point's
    // signed distance from the floor.
    static Vec3 floorNormal() { return {0, -std::sin(Slope), std::cos(Slope)}; }

    void clickThree()
    {
        // These only choose pixels and need not lie on the floor. At y = -0.5 the floor is at z =
        // -0.18, so the ray through (-1, -0.5, 0) meets it a little further on. Tests therefore
        // compare with the corners that were picked, not with these values.
        for (const Vec3f& corner : {Vec3f(-1, -0.5f, 0), Vec3f(1, -0.5f, 0), Vec3f(0, 0.9f, 0.35f)})
            click(view.pixelOf(corner));
    }
};

TEST_F(SurfacePicking, ThreeClicksOnAFloorHandOverItsTriangleAndEndTheMode)
{
    addSlopedFloor();
    const auto behaviour = pickTriangle<RecordingTriangle>();
    // Kept for the comparison at the end: the third point must replace this handler.
    const auto picking = handler();
    click({5, 5});
    EXPECT_EQ(behaviour->getPointCount(), 0) << "the background counts for nothing";
    EXPECT_EQ(cursor(), Yx::CursorId::PickFirstPoint);
    click(view.pixelOf({-1, -0.5f, 0}));
    const auto visual = behaviour->getTriangleVisual();
    EXPECT_EQ(visual->getParent(), &view.scene());
    EXPECT_TRUE(visual->getVisibleFlg());
    EXPECT_EQ(cursor(), Yx::CursorId::PickSecondPoint);
    click(view.pixelOf({1, -0.5f, 0}));
    EXPECT_EQ(visual->getTriangle().size(), 2u);
    EXPECT_EQ(cursor(), Yx::CursorId::PickThirdPoint);
    // A picture for looking at, written only if the variable names a folder.
    if (const char* folder = std::getenv("YX3D_PICTURES"))
        Yx::ImageIO::saveImage(*view.host->takePicture(), std::filesystem::path(folder) / "two-markers.png");
    click(view.pixelOf({0, 0.9f, 0.35f}));

    ASSERT_EQ(behaviour->triangles.size(), 1u);
    // Recorded inside processTriangle, so the markers are still shown at the hand-over and are
    // hidden only after it.
    EXPECT_TRUE(behaviour->wasVisible);
    // The product is the distance from the floor; 0.02 is twice the spacing of the scan points.
    for (const Vec3f& point : behaviour->triangles[0])
        EXPECT_NEAR(Vec3(point).dot(floorNormal()), 0, 0.02);
    EXPECT_FALSE(visual->getVisibleFlg());
    EXPECT_NE(handler(), picking);
}

TEST_F(SurfacePicking, ThePicksOfTrianglesAndAlignmentsSeeTheSelectedBallButNotItsBox)
{
    const auto ball = addBall({0, 0, 0}, 1);
    {
        // The write lock has a scope of its own, so that it is released before the next frame is
        // drawn.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.nodeOf(ball)->setHighlighted(true);
    }
    view.frame();
    // The selection box stands a tenth proud of the ball, and its axis along y pokes out of the ball towards the eye.
    const Vec2i corner = view.pixelOf({-1.1f, -1.1f, 1.1f}), centre = view.pixelOf({0, 0, 0});

    // The pixel is that of a corner of the selection box, well outside the ball of radius 1, so a
    // hit here could only come from the box.
    const auto offBall = pickAlignmentPoint(corner, &view.ogl());
    EXPECT_FALSE(offBall.hit) << "at " << offBall.point.x << ", " << offBall.point.y << ", " << offBall.point.z;

    const auto behaviour = pickTriangle<RecordingTriangle>();
    click(corner);
    EXPECT_EQ(behaviour->getPointCount(), 0) << "the box is no surface";
    // The miss before has left the mode running, so this click supplies the first point. Exactly
    // one point afterwards shows that the corner added none.
    click(centre);
    ASSERT_EQ(behaviour->getTriangleVisual()->getTriangle().size(), 1u);
    // The centre of a pixel beside the middle of the view, half a pixel of 3.4 cm to either side.
    EXPECT_THAT(behaviour->getTriangleVisual()->getTriangle()[0], IsNear(Vec3f(0, -1, 0), 0.025f));
}

TEST_F(SurfacePicking, ThePicksOfTrianglesAndAlignmentsPassThroughTheHandlesOfASelectedClippingBox)
{
    // Edge 4 at the origin. Its faces are no surface for a pick; its handles stand on and beyond them.
    const auto box = make<Yx::ClippingBox>();
    // Scaling by 4 puts the faces at -2 and 2 on each axis, which the handle positions below rely
    // on.
    box->setDTrafoOut(Mat4d<double>::scaling({4, 4, 4}));
    add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
    view.frame();
    model->setSelection({box});
    view.frame();

    struct HandleSet {
        const char* name;
        Vec3f onHandle;
    };
    // In the order in which the box shows them: a scale arrow beyond the face x = 2, the ring about y, the move
    // arrow on the face nearest the camera.
    const HandleSet sets[] = {{"scale", {2.3f, 0, 0}}, {"rotate", {2, 0, 2}}, {"move", {0.6f, -2, 0}}};
    for (const auto& [name, onHandle] : sets) {
        SCOPED_TRACE(name);
        // Selecting the box already shows the first set, so only later rounds toggle, once each.
        // The order of `sets` must therefore match the order in which the box goes through them.
        if (onHandle != sets[0].onHandle) {
            dynamicCast<_3BoxBase>(view.nodeOf(box))->toggleManipulatorHandles();
            view.frame();
        }
        const Vec2i pixel = view.pixelOf(onHandle);
        const Rgba8 shown = view.colorAt(onHandle);
        // Without a handle drawn at this pixel, the misses below would prove nothing.
        ASSERT_GT(std::max({shown.r, shown.g, shown.b}), 100) << "the handle is drawn there";
        const auto pick = pickAlignmentPoint(pixel, &view.ogl());
        EXPECT_FALSE(pick.hit) << "at " << pick.point.x << ", " << pick.point.y << ", " << pick.point.z;

        // Straight to the pick: a press through the handler would start a drag of the handle instead.
        const auto behaviour = pickTriangle<RecordingTriangle>();
        behaviour->processLButtonDown(Yx::MouseFlag::LeftButton, pixel);
        EXPECT_EQ(behaviour->getPointCount(), 0) << "a handle is no surface";
        // Ends this round's pick, which has no points yet, before the next round changes the
        // handles and installs another.
        tap(Yx::Key::Escape);
    }
}

TEST_F(SurfacePicking, EscapeAfterTwoPointsHidesThemAndEndsWithoutATriangle)
{
    addSlopedFloor();
    const auto behaviour = pickTriangle<RecordingTriangle>();
    const auto picking = handler();
    click(view.pixelOf({-1, -0.5f, 0}));
    click(view.pixelOf({1, -0.5f, 0}));
    tap(Yx::Key::Escape);
    EXPECT_TRUE(behaviour->triangles.empty());
    // The shared pointer from pickTriangle keeps the behaviour, and with it the visual, within
    // reach after the mode has ended.
    EXPECT_FALSE(behaviour->getTriangleVisual()->getVisibleFlg());
    EXPECT_NE(handler(), picking);
}

TEST_F(SurfacePicking, LevellingTurnsTheModelSoThatTheFloorFacesUpOrDown)
{
    for (const bool up : {true, false}) {
        // A translation unlike zero shows whether levelling only turns the model or also shifts
        // it. As the model is moved but not turned here, a direction picked in the view can be put
        // straight through the new transformation below.
        model->setDTrafoOut(Mat4d<double>::translation({1, 2, 3}));
        Yx::SyncAll();
        addSlopedFloor();
        const auto behaviour = pickTriangle<AlignViewObjToPickedTriangleBehavior>(up);
        // Cleared first, so that the flag checked at the end must have been set by the levelling.
        model->setLeveled(false);
        clickThree();
        const auto& corners = behaviour->getTriangleVisual()->getTriangle();
        ASSERT_EQ(corners.size(), 3u);
        Vec3f picked;
        behaviour->computeTriangleNormal(corners, picked);
        // The normal computed from the corners may point to either side; it is brought to the
        // floor's upper side, so that `up` alone decides between +Z and -Z.
        if (picked.dot(Vec3f(floorNormal())) < 0)
            picked = -picked;
        const Mat4d<double> trafo = *model->getDTrafoOut();
        // Measured with the picked normal and not with floorNormal(): the picked corners are only
        // near the ideal floor, which a tolerance of 1e-6 would not forgive.
        EXPECT_LT((trafo.transformDirection(Vec3(picked)) - Vec3(0, 0, up ? 1 : -1)).length(), 1e-6) << up;
        EXPECT_LT((trafo.getTranslation() - Vec3(1, 2, 3)).length(), 1e-12);
        EXPECT_TRUE(model->isLeveled());
        // The second round must start with no pick installed and with the turn of the first one
        // undone.
        view.host->installDefaultHandler();
        model->setDTrafoOut(Mat4d<double>());
    }
}

TEST_F(SurfacePicking, LevellingFlipsANormalThatFacesAwayAndKeepsOneSeenEdgeOn)
{
    view.lookAt({0, -8, 0}, {0, 0, 0});
    addPatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3);
    const auto level = make<LevelHandler>();
    level->setTemporary(true);
    view.host->setEventHandler(level);
    const auto* host = dynamicCast<Yx::Base3dViewer>(view.host.get());
    ASSERT_TRUE(host);
    // The host gives the way from global to view coordinates; the inverse takes the normals below
    // back to global ones.
    Mat4d<double> toGlobal = host->getTrafoFromGlobal();
    toGlobal.invert();
    // The camera looks along +y. The normal, in the view's coordinates, and which way it ends up along +Z.
    const std::pair<Vec3f, double> cases[] = {
        {{1, 0, 0}, 1},  // seen exactly edge-on: kept
        {{0, -1, 0}, 1}, // towards the viewer: kept
        {{0, 1, 0}, -1}, // away from the viewer: turned round
    };
    for (const auto& [normal, sign] : cases) {
        model->setDTrafoOut(Mat4d<double>::translation({1, 2, 3}));
        model->setLeveled(false);
        // Called directly, because no click could deliver a normal that is exactly edge-on.
        level->behaviour->alignViewObjectToPlane(normal);
        const Vec3 global = toGlobal.transformDirection(Vec3(normal)).normalized();
        const Mat4d<double> trafo = *model->getDTrafoOut();
        // For (0, 1, 0), which points along the view direction, the sign is -1: the model is
        // levelled by the reversed normal, so the given one ends up along -Z.
        EXPECT_LT((trafo.transformDirection(global) * sign - Vec3(0, 0, 1)).length(), 1e-6) << normal.x << normal.y;
        EXPECT_LT((trafo.getTranslation() - Vec3(1, 2, 3)).length(), 1e-12);
        EXPECT_TRUE(model->isLeveled());
    }
    model->setDTrafoOut(Mat4d<double>());
}

TEST_F(SurfacePicking, APlaneThatCannotBeFittedIsNotHandedOnAndTheModeEnds)
{
    // Two lone points: they are hit, but there is no plane through them.
    addScan(Yx::MemoryCloud().addWall({0, 0, 0}, {0.01, 0, 0}, {0, 0, 0.01}, 1, {255, 255, 255}));
    addScan(Yx::MemoryCloud().addWall({0.02, 0, 0}, {0.01, 0, 0}, {0, 0, 0.01}, 1, {255, 255, 255}));
    // One pixel each: the depths of a larger dot would lie in a plane.
    ASSERT_TRUE(run("PointSize:One"));
    // Draws the points at their new size before the click reads the view.
    view.frame();
    const auto picking = make<OneClickHandler>();
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    // Counted beforehand, so that exceptions reported earlier do not matter; the failed fit must
    // add exactly one.
    const size_t reasons = model->getNumExceptions();
    click(view.pixelOf({0, 0, 0}));
    EXPECT_TRUE(picking->behaviour->planes.empty());
    EXPECT_EQ(model->getNumExceptions(), reasons + 1) << "and it says so";
    EXPECT_NE(handler(), picking) << "the press hit, so the mode ends";
}

TEST_F(SurfacePicking, OneClickOnATiltedWallGivesItsNormalAndNotTheFloors)
{
    view.lookAt({0, -8, 1}, {0, 0, 0});
    // A wall leaning back by 30 degrees, and a floor in front of it.
    const double lean = std::numbers::pi / 6;
    // The cross product of the wall's two directions, about (0, -0.87, 0.5). The floor's normal
    // (0, 0, 1) is 60 degrees away from it, so the limit of one degree below cannot confuse the
    // two.
    const Vec3 wallNormal(0, -std::cos(lean), std::sin(lean));
    addPatch({0, 0, 1}, {1, 0, 0}, {0, std::sin(lean), std::cos(lean)}, 2);
    addPatch({0, -2, -0.5}, {1, 0, 0}, {0, 1, 0}, 3);
    const auto picking = make<OneClickHandler>();
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    // At z = 1.5 the wall is at y = 0.29, so this pixel shows the wall, well above the floor.
    click(view.pixelOf({0.2f, 0.3f, 1.5f}));
    ASSERT_EQ(picking->behaviour->planes.size(), 1u);
    Vec3 normal(picking->behaviour->planes[0].first);
    if (normal.dot(wallNormal) < 0)
        normal = -normal;
    EXPECT_LT(normal.angle(wallNormal), std::numbers::pi / 180);
    EXPECT_NE(handler(), picking);
}

TEST_F(SurfacePicking, OneClickPutsAnEnabledClippingBoxOnTheSurface)
{
    // Counts how often the command runs while the object lives; placing the box is expected to run
    // it once.
    CountingCommand examine("View3d:Examine");
    view.lookAt({0, -8, 1}, {0, 0, 0});
    addPatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3);
    const auto picking = make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick);
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    click(view.pixelOf({0.5f, 0, 0.5f}));
    // Lets queued work finish before the model is searched for the box.
    Yx::SyncAll();

    const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes);
    ASSERT_TRUE(folder);
    const auto boxes = folder->collect<Yx::ClippingBox>(1, 1);
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0];
    EXPECT_TRUE(box->get(Yx::ClippingBox::Visible));
    EXPECT_TRUE(box->get(Yx::ClippingBox::Enabled));
    EXPECT_EQ(box->get(Yx::ClippingBox::Mode), Yx::ClippingBox::KeepInside);
    const Mat4d<double> placed = box->calcTrafoTo(nullptr);
    // The rows of the matrix are the box's axes, so row 2 is its z axis. Either direction along y
    // is accepted.
    EXPECT_LT(std::abs(std::abs(placed.getRow(2).normalized().y) - 1), 1e-3) << "its z axis along the wall's normal";
    // On the plane fitted around the click: the middle of the points found there.
    EXPECT_LT(std::abs(placed.getTranslation().y), 0.03);
    // A loose bound, because the box goes to the middle of the points around the click and not to
    // the clicked point itself.
    EXPECT_LT((placed.getTranslation() - Vec3(0.5, 0, 0.5)).length(), 1);
    const Vec3f centre = view.camera()->getRotCenter();
    // The camera's centre is relative to the scene root, while the box's placement is global;
    // adding the root's translation makes them comparable.
    EXPECT_LT((Vec3(centre) + view.scene().getParentTranslation() - placed.getTranslation()).length(), 1e-4);
    EXPECT_EQ(box->get(Yx::Object::ActionAttr), Yx::AttrStrings::key(Yx::Message::Selected));
    EXPECT_EQ(examine.runs, 1);
}

TEST_F(SurfacePicking, WithASmartHandlerTheNewBoxLeavesTheModeAsItIs)
{
    using Settings = Yx::NavigationSettings;
    CountingCommand examine("View3d:Examine");
    app->navigation().set(Settings::CircleMode, Settings::FlyInside);
    // Installed before the pick, so that it is the handler that the temporary one takes over from.
    // This is what differs from the test before, and the examine command must then not run.
    view.host->setEventHandler(make<CameraExaminingAndFlyingHandler>());
    view.lookAt({0, -8, 1}, {0, 0, 0});
    addPatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3);
    const auto picking = make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick);
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    click(view.pixelOf({0.5f, 0, 0.5f}));
    Yx::SyncAll();
    EXPECT_EQ(model->getSpecialFolder(Yx::ObjName::ClippingBoxes)->collect<Yx::ClippingBox>(1, 1).size(), 1u);
    EXPECT_EQ(examine.runs, 0);
}

TEST_F(SurfacePicking, ThreePointsPutTheBoxOnTheirMeanWithXAlongTheFirstEdge)
{
    CountingCommand examine("View3d:Examine");
    addSlopedFloor();
    const auto behaviour = pickTriangle<CreateClippingBoxAttachedToSurfaceBehaviour>();
    clickThree();
    Yx::SyncAll();
    const auto& corners = behaviour->getTriangleVisual()->getTriangle();
    ASSERT_EQ(corners.size(), 3u);
    const auto boxes = model->getSpecialFolder(Yx::ObjName::ClippingBoxes)->collect<Yx::ClippingBox>(1, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->get(Yx::ClippingBox::Enabled));
    const Mat4d<double> placed = boxes[0]->calcTrafoTo(nullptr);
    const Vec3 offset = view.scene().getParentTranslation();
    // The corners are in the scene root's frame, so the offset is added after averaging to compare
    // with the global placement.
    const Vec3 mean = Vec3(corners[0] + corners[1] + corners[2]) / 3 + offset;
    EXPECT_LT((placed.getTranslation() - mean).length(), 1e-4);
    // 0.999 is the cosine of about 2.6 degrees. The normal may point to either side, but the x
    // axis on the next line has to run from the first corner to the second, hence no absolute
    // value there.
    EXPECT_GT(std::abs(placed.getRow(2).normalized().dot(floorNormal())), 0.999);
    EXPECT_GT(placed.getRow(0).normalized().dot(Vec3(corners[1] - corners[0]).normalized()), 0.999);
    EXPECT_EQ(examine.runs, 1);
}

TEST_F(SurfacePicking, AViewerClosedWhileTheOneClickBoxIsMadeLeavesItDisabledAndUnaligned)
{
    CountingCommand examine("View3d:Examine");
    view.lookAt({0, -8, 1}, {0, 0, 0});
    addPatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3);
    const auto picking = make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick);
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    // Worked out before the close is requested, while the view is still whole.
    const Vec2i pixel = view.pixelOf({0.5f, 0, 0.5f});
    // The close waits in the queue that making the box serves.
    view.host->destroyWindowAsync();
    // Only the press is sent, straight to the handler. click() would go on to move and release
    // through the host's current handler, after the window has gone.
    picking->OnLButtonDown(Yx::MouseFlag::LeftButton, pixel);
    Yx::SyncAll();
    EXPECT_FALSE(Yx::BaseViewer::isKnownViewer(view.host.get()));

    const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes);
    ASSERT_TRUE(folder);
    const auto boxes = folder->collect<Yx::ClippingBox>(1, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The box itself is still made and stays in its folder; only the steps that follow its
    // creation are left out, so it keeps the identity placement.
    EXPECT_FALSE(boxes[0]->get(Yx::ClippingBox::Enabled));
    EXPECT_TRUE(boxes[0]->calcTrafoTo(nullptr).isIdentity());
    EXPECT_EQ(examine.runs, 0);
}

TEST_F(SurfacePicking, ANewBoxWaitsForTheModelsThreadButNotForOtherWork)
{
    const auto context = Yx::Models::theContext();
    // Gives the model a thread of its own for this test; it is taken away again before the checks.
    context->setExecutionThread(make<Yx::FunctorThread>());
    // Long work on a thread of its own, which ends once the box is there. Were the box to wait for it, the two would
    // wait for each other until the work gave up.
    std::promise<void> boxMade;
    std::future<void> made = boxMade.get_future();
    std::atomic<bool> waitedInVain = false;
    // The wait ends as ready once set_value() is called, and the flag stays false; only a timeout
    // sets it. The lambda refers to locals of the test, so it must be over before they go.
    Yx::spawnFunctorThread([&] { waitedInVain = made.wait_for(Yx::Patience) == std::future_status::timeout; });
    const auto box = createAndInitializeClippingBox(model);
    boxMade.set_value();
    Yx::SyncAll();
    context->setExecutionThread(nullptr);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getParent(), model->getSpecialFolder(Yx::ObjName::ClippingBoxes));
    EXPECT_FALSE(waitedInVain) << "making the box waited for work that it had not started";
}

TEST_F(SurfacePicking, TheDefaultGridGoesOntoTheSurfaceByThreePointsOrByOneClick)
{
    addSlopedFloor();
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // Made, and hidden again so that the picks see the floor alone.
        _3Grid::setDefaultInstanceVisible(&view.scene(), true);
        _3Grid::setDefaultInstanceVisible(&view.scene(), false);
    }
    view.frame();
    _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
    ASSERT_TRUE(grid);
    // Asks that the normal is within about 2.6 degrees of the floor's, to either side, and that
    // the position is within 0.03 of the floor's plane. Where on the floor the grid sits is left
    // open.
    const auto placedWell = [&] {
        const Vec3 normal(grid->getGridAttrContainer()->get(_3GridAttrContainer::Normal));
        const Vec3 position(grid->getGridAttrContainer()->get(_3GridAttrContainer::Position));
        return std::abs(normal.normalized().dot(floorNormal())) > 0.999 && std::abs(position.dot(floorNormal())) < 0.03;
    };

    pickTriangle<AttachDefaultGridToSurfacetBehaviour>();
    clickThree();
    EXPECT_EQ(grid->getAttachedTo(), _3Grid::OnPickedPoints);
    EXPECT_TRUE(placedWell());

    const auto oneClick = make<PickPointHandler>(PickPointHandler::AttachGridToSurfaceOneClick);
    oneClick->setTemporary(true);
    view.host->setEventHandler(oneClick);
    click(view.pixelOf({0.3f, 0, 0}));
    // The grid already lay on the floor after the three points, so placedWell() alone could not
    // show that this click did anything; the change from OnPickedPoints to OnSurface does.
    EXPECT_EQ(grid->getAttachedTo(), _3Grid::OnSurface);
    EXPECT_TRUE(placedWell());
}

TEST_F(SurfacePicking, LookingAlongATrianglesNormalGivesItsVisualTheNormalAndCentre)
{
    addSlopedFloor();
    const auto behaviour = pickTriangle<DefineCamAlignmentTrianglePointBehaviour>();
    clickThree();
    const auto visual = behaviour->getTriangleVisual();
    const auto& corners = visual->getTriangle();
    ASSERT_EQ(corners.size(), 3u);
    const Vec3f centre = (corners[0] + corners[1] + corners[2]) / 3;
    EXPECT_LT((visual->getBarycenter() - centre).length(), 1e-4f);
    EXPECT_GT(std::abs(Vec3(visual->getNormal()).dot(floorNormal())), 0.999);
    // Both are in the scene root's frame, so no translation is added.
    EXPECT_LT((view.camera()->getRotCenter() - centre).length(), 1e-4f);
    // The sign matters here: the camera must look against the upward normal, which puts it above
    // the floor and not beneath it.
    EXPECT_GT(Vec3(view.camera()->extractCamDir().normalized()).dot(-floorNormal()), 0.999) << "looking down onto it";
    EXPECT_FALSE(visual->getVisibleFlg());
}

TEST_F(SurfacePicking, AWallFacingTheCameraWithoutASlopeStillGivesItsNormalAndAMissKeepsTheMode)
{
    // Facing the camera squarely, the patch has the same y throughout, so the fit gets no slope to
    // work with. It covers only the middle of the view, which leaves the pixel (2, 2) as
    // background.
    addPatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3);
    const auto picking = make<OneClickHandler>();
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    click({2, 2});
    EXPECT_TRUE(picking->behaviour->planes.empty());
    EXPECT_EQ(handler(), picking) << "a miss keeps the mode";
    click(Middle);
    ASSERT_EQ(picking->behaviour->planes.size(), 1u);
    // A plane is recorded as its normal and then a point on it. The normal must lie along y, to
    // either side, and the point near y = 0, where the wall stands.
    EXPECT_GT(std::abs(picking->behaviour->planes[0].first.y), 0.999f);
    EXPECT_NEAR(picking->behaviour->planes[0].second.y, 0, 0.03f);
    EXPECT_NE(handler(), picking);
}

} // namespace
} // namespace Yx3d
