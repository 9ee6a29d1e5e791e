/*
 * Poses cameras directly, through navigation steps and through flights, then checks the position,
 * angles, projection and history that result. Small scene nodes and a camera observer serve as
 * probes: they record what a draw or an announcement sees, and the test reads their fields
 * afterwards. A pose enters the history when the view draws it at rest, so the Previous Camera
 * tests draw a frame after each change. Flights to an object or point run on after the call, which
 * is why Yx::SyncAll comes before their checks. Expected values come from plain geometry, usually
 * with the camera looking along +y and z up.
 */
#include "support/ViewFixture.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/camera/CameraObserver.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

void expectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-4f)
{
    // The tolerance bounds the distance between the two points, not each coordinate by itself. A
    // miss is not fatal, so the checks after it still run.
    EXPECT_LE((actual - expected).length(), tolerance) << actual.x << ", " << actual.y << ", " << actual.z;
}

/// One magenta pixel.
class Dot : public _3Object {
    KW_CLASS(Dot, _3Object)
public:
    static constexpr Vec3f Position{0.7f, 0.4f, 0.9f};

    int draw3d(Draw3dInfo& info) override
    {
        if (!isVisible(info))
            return Visit::Continue;
        iRender3D& renderer = *info.getRenderer3D();
        renderer.loadMatrix(info.getMatrixStack().top());
        // With lighting off, glColor3f(1, 0, 1) reaches the pixel unshaded, so the test can ask
        // for exactly 255, 0, 255.
        renderer.setLighting(false);
        renderer.setPointSize(1, false);
        glColor3f(1, 0, 1);
        glBegin(GL_POINTS);
        glVertex3fv(Position.data());
        glEnd();
        return Visit::Continue;
    }
};

/// Draws with other distances, and notes the near one as it and another thread see it meanwhile.
class DeepNode : public _3Object {
    KW_CLASS(DeepNode, _3Object)
public:
    int draw3d(Draw3dInfo&) override
    {
        const auto camera = find3Root()->getCamera();
        {
            const EnsureCameraFrustum range(camera, 0, 20);
            inside = camera->getViewFrustum().getNearDist();
            // The join comes before the end of the block, so the other thread reads while the
            // wider range is still in force, and `elsewhere` is written before the test looks at
            // it.
            std::thread([&] { elsewhere = camera->getZNear(); }).join();
        }
        after = camera->getViewFrustum().getNearDist();
        return Visit::Continue;
    }
    // None of the expected values is 0, so a node that was never drawn fails the test.
    float inside = 0, elsewhere = 0, after = 0;
};

/// Asks for one refinement frame, as a point cloud does.
class Refining : public _3Object {
    KW_CLASS(Refining, _3Object)
public:
    int draw3d(Draw3dInfo& info) override
    {
        // Asks only from the frame with idle draw 0. Asking in the refinement frame too would
        // request another one each time, and the view would never come to rest.
        if (info.getIdleDraw() == 0)
            info.requestRedraw();
        return Visit::Continue;
    }
};

/// Notes the heading at each announcement of the camera, and then does what the test says.
class Watcher : public CameraObserver {
public:
    std::vector<float> headings;
    // Starts as an empty lambda rather than an empty std::function, because calling the latter
    // throws; a test that only counts headings can leave it alone.
    std::function<void()> then = [] {};

protected:
    Yx::ExecReturn onCameraTrafoChanged(Camera* camera, const Mat4f&) override
    {
        headings.push_back(camera->getRotZVal());
        then();
        return Yx::ExecReturn::Done;
    }
};

class Cameras : public OneView {
protected:
    // The headings of the returned watcher hold only what is announced after this call, so tests
    // can compare their number with an exact count.
    SmartPtr<Watcher> watch()
    {
        view.frame();
        // A change of pose is announced by the first reader of the view matrix, and the frame may not have read it.
        // Announcing takes the model lock, so under it the change before is told now, or has been told, before the
        // watcher listens.
        const Yx::AllocMain lock;
        view.camera()->getMatOut();
        auto watcher = make<Watcher>();
        watcher->attachToCamera(view.camera());
        return watcher;
    }
    NavigationCtrl& navigation() { return *view.ogl().getNavigationCtrl(); }
};

TEST_F(Cameras, APointIsDrawnWhereItProjectsAndThatPixelsRayPassesIt)
{
    view.addNode(make<Dot>());
    for (const int mode : {_3Root::Perspective, _3Root::Orthographic}) {
        view.scene().set(_3Root::CameraMode, mode);
        view.lookAt({3, -5, 2});
        view.camera()->setWidth(6, 6);
        view.camera()->setRotViewVal(25);
        view.ogl().update(true);

        const Rgba8 color = view.colorAt(Dot::Position);
        EXPECT_TRUE(color.r == 255 && color.g == 0 && color.b == 255) << "mode " << mode;
        const Vec3f window = view.camera()->fromWorldToClipSpace(Dot::Position, 320, 240);
        const auto ray = view.camera()->getRayFromViewportCoord({int(window.x), int(window.y)}, 320, 240);
        // Cutting the window position down to int moves it by up to one pixel in x and in y, 1.41
        // pixels diagonally. The limit is 1.5 pixels of a view 6 units wide on 320 pixels, about
        // 0.028.
        EXPECT_LT((Dot::Position - ray.origin).cross(ray.direction.normalized()).length(), 1.5 * 6 / 320);
    }
}

/// A frame's draw info holds the camera through the renderer's interface: that hold counts as one on the camera, so a
/// frame that a view's new camera overtakes draws on with the old one, and cameraOf gives that same camera back.
TEST_F(Cameras, TheRenderersHoldOfACameraCountsOnTheCameraItself)
{
    SmartPtr<Camera> camera = make<PerspCamera>();
    Camera* const raw = camera.get();
    Draw3dInfo info;
    info.setCamera(raw);
    // One hold is the local `camera`, the other is the one in `info`.
    EXPECT_EQ(raw->getRefCount(), 2u);
    {
        const SmartPtr<iRenderCamera> drawnWith = info.getCamera();
        EXPECT_EQ(raw->getRefCount(), 3u);
        // The pointer that cameraOf returns is a temporary, released at the end of this statement,
        // so the next line still counts 3.
        EXPECT_EQ(cameraOf(info).get(), raw);
        EXPECT_EQ(raw->getRefCount(), 3u);

        // The new camera's own temporary pointer dies with this statement, so from then on `info`
        // alone keeps the camera alive.
        info.setCamera(make<OrthoCamera>().get());
        camera = nullptr;
        // `info` and `camera` have let go, and `drawnWith` is the last holder. `raw` may be used
        // only while that pointer lives, hence the checks inside the block.
        EXPECT_EQ(raw->getRefCount(), 1u);
        EXPECT_EQ(drawnWith->getMatOut(), raw->getMatOut());
        EXPECT_FALSE(drawnWith->isOrthographic());
        EXPECT_TRUE(info.getCamera()->isOrthographic());
    }
    // Counts the hold in `info` and the temporary that cameraOf returns for this very call.
    EXPECT_EQ(cameraOf(info)->getRefCount(), 2u);
}

TEST_F(Cameras, AnglesReproduceAnyDirectionAndUpVector)
{
    const auto camera = make<PerspCamera>();
    // Three of the directions are vertical or within 1e-4 of it, where the direction alone hardly
    // fixes a heading and the up vector has to decide it. The vectors are not all unit length, nor
    // is each up at right angles to its direction.
    const std::pair<Vec3f, Vec3f> cases[] = {{{1, 2, -0.5f}, {0, 0, 1}},
                                             {{-1, -1, 3}, {1, 0, 0}},
                                             {{0, 0, -1}, {0, 0.7f, 0.7f}},
                                             {{0, 0, 1}, {-3, 0, 0}},
                                             {{1e-4f, 0, -1}, {0, 1, 0}}};
    for (const auto& [direction, up] : cases) {
        camera->setCamDir(direction, up);
        const Vec3f ahead = direction.normalized();
        expectNear(camera->extractCamDir(), ahead, 1e-5f);
        // The camera can only keep the part of `up` that is perpendicular to the view, so the part
        // along `ahead` is taken off. For direction (-1, -1, 3) and up (1, 0, 0) that leaves (10,
        // -1, 3) / 11 before normalizing.
        expectNear(camera->extractCamUpDir(), (up - ahead * up.dot(ahead)).normalized());
        EXPECT_EQ(duplicateOf(*camera)->getMatOut(), camera->getMatOut());
    }
}

TEST_F(Cameras, FramingKeepsTheDirectionAndStopsAtTheNearPlane)
{
    const auto camera = make<PerspCamera>();
    camera->showWholeBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true);
    // 1.51 is 1.01 in front of the box's face at y = -0.5, while the view below, framing a box of
    // the same size, ends 0.89 from it.
    expectNear(camera->getCamPos(), {0, -1.51f, 0});

    // An empty scene counts as a unit box: 0.5 / (0.75 * 0.75) for its height, and half its depth.
    view.lookAt({0, -50, 0});
    view.frame();
    view.camera()->viewAll(false);
    expectNear(view.camera()->getCamPos(), {0, -1.3889f, 0}, 1e-3f);
}

TEST_F(Cameras, AnOrthographicViewFramesWithItsRange)
{
    const auto camera = make<OrthoCamera>();
    camera->setAspectRatio(0.5);
    camera->showWholeBox({{0, 0, 0}, {2, 4, 4}}, true);
    // Half the diagonal of the 2 x 4 x 4 box is sqrt(4 + 16 + 16) / 2 = 3, so the camera stands 3
    // + 1 in front of the centre at y = 2.
    expectNear(camera->getCamPos(), {1, 2 - 3 - 1, 2});
    // Seen along y the box is 2 wide and 4 high, which fills a view of height 4 and aspect 0.5
    // exactly.
    EXPECT_NEAR(camera->getRangeY(), 4, 1e-5);
    camera->showWholeBox(Yx::Box(), true);
    // A default box has nothing to frame, so the centre of the box framed before, (1, 2, 2), has
    // to stay.
    expectNear(camera->getRotCenter(), {1, 2, 2});
}

TEST_F(Cameras, AWiderDepthRangeHoldsOnlyForTheThreadThatDraws)
{
    // A near distance of 1 is told apart from the range that the node sets while it draws.
    view.camera()->setZNear(1);
    const auto node = view.addNode(make<DeepNode>());
    view.frame();
    // The node asks for a near distance of 0, which is raised to 0.001.
    EXPECT_FLOAT_EQ(node->inside, 0.001f);
    EXPECT_EQ(node->elsewhere, 1);
    EXPECT_EQ(node->after, 1);
}

TEST_F(Cameras, ALockedChangeIsAnnouncedOnceAndOnlyAtItsEnd)
{
    const auto watcher = watch();
    {
        // Three changes are made while this lock is held; without it they could be announced one
        // by one.
        const AllocCamera lock(view.camera());
        navigation().turnHorizontal(1);
        navigation().run(true, Pace::Plain, false);
        view.camera()->setCameraTransform(view.camera()->getMatOut(), nullptr);
        EXPECT_TRUE(watcher->headings.empty());
    }
    view.frame();
    EXPECT_EQ(watcher->headings.size(), 1u);
}

TEST_F(Cameras, AnOrbitKeepsItsDistanceAndSimpleExamineRefusesToFlip)
{
    view.lookAt({1, -3, 1}, {1, 1, 1});
    EXPECT_EQ(navigation().rotateCenter(0, Pi / 2), Result::Ok);
    // The camera starts 4 in front of (1, 1, 1) on the -y side. A quarter turn about the vertical
    // puts it 4 away on the -x side, at 1 - 4 = -3.
    expectNear(view.camera()->getCamPos(), {-3, 1, 1});
    // The camera is level with its centre, so 120 degrees of tilt would carry it past the pole at
    // 90 and turn it upside down. The refused call must leave the position as it was.
    EXPECT_EQ(navigation().rotateCenter(2 * Pi / 3, 0), Result::WouldFlipCamera);
    expectNear(view.camera()->getCamPos(), {-3, 1, 1});

    app->navigation().set(Yx::NavigationSettings::SimpleExamine, false);
    EXPECT_EQ(navigation().rotateCenter(2 * Pi / 3, 0), Result::Ok);
    // After 120 degrees the up vector's z is about cos 120 = -0.5: the camera did go over the top.
    EXPECT_LT(view.camera()->extractCamUpDir().z, 0);
}

TEST_F(Cameras, RollingAViewOfSomethingTiltedSuspendsSimpleExamine)
{
    navigation().turnViewAligned(0.5f);
    EXPECT_FALSE(view.host->isSimpleExamineDisabled());
    model->setLeveled(false);
    navigation().turnViewAligned(0.5f);
    EXPECT_TRUE(view.host->isSimpleExamineDisabled());
    // Setting the roll back to 0 ends the suspension, though the model is still tilted.
    navigation().setViewAlignedAngle(0, false);
    EXPECT_FALSE(view.host->isSimpleExamineDisabled());
}

TEST_F(Cameras, MovesFollowTheSettings)
{
    app->navigation().set(Yx::NavigationSettings::WalkStep, 1);
    app->navigation().set(Yx::NavigationSettings::SpeedFactor, 3);
    view.lookAt({0, 0, 0}, {0, 1, -1});
    navigation().run(true, Pace::Accelerated, true);
    navigation().moveHorizontal(true, Pace::Accelerated);
    navigation().moveZ(false, Pace::Plain);
    // The walk leaves the height alone although the view slopes down by 45 degrees, so z shows
    // just the plain step down, 0.06. The side step goes left, towards -x, and being accelerated
    // is 3 times as long: 0.18.
    expectNear(view.camera()->getCamPos(), {-0.18f, std::sqrt(2.0f), -0.06f});
}

TEST_F(Cameras, AFlightTurnsTheShortWayAndStopsWhenSomebodyElseMoves)
{
    view.camera()->setRotZVal(350);
    const auto watcher = watch();
    const auto flyTo = [&](float heading) {
        // The heading set below is the goal. The flight is over by the time flyTo returns, so its
        // results can be checked at once.
        CameraAnimation flight(&view.ogl(), true);
        // The second flight gets 60 seconds, long enough for the posted move to arrive while it is
        // still under way.
        flight.setDuration(heading == 10 ? 0.6f : 60);
        view.camera()->setRotZVal(heading);
    };
    flyTo(10);
    // Allows one announcement for the start and 18 for the flight, which is 30 a second over 0.6
    // seconds.
    EXPECT_LE(watcher->headings.size(), 1 + 18u);
    EXPECT_EQ(watcher->headings.back(), 10);
    // A heading of 350 is also -10, so the short way is 20 degrees through 0. The long way, 340
    // degrees, would pass headings far beyond 10.
    for (const float heading : watcher->headings)
        EXPECT_LE(std::abs(heading), 10.001f);

    // Posted before the flight starts, to be run on the UI thread during it.
    Yx::postToUiThread([&] { view.camera()->setCamPos({9, 9, 9}); });
    flyTo(90);
    EXPECT_EQ(view.camera()->getCamPos(), Vec3f(9, 9, 9));
    // The flight goes from 10 to 90, so 50 is half way: it must have stopped before that, not run
    // on to its goal.
    EXPECT_LT(view.camera()->getRotZVal(), 50);
}

TEST_F(Cameras, AFlightIntoTheOtherProjectionHasItsWidthFromTheStart)
{
    const auto watcher = make<Watcher>();
    std::vector<float> widths;
    {
        const CameraAnimation flight(&view.ogl(), false);
        const auto camera = make<OrthoCamera>();
        camera->setCamPos({0, -20, 0});
        view.scene().setCamera(camera, true, false);
        view.frame();
        // Takes a raw pointer, which adds no hold on the camera; the view's scene uses that camera
        // while the widths are noted.
        watcher->then = [&widths, camera = camera.get()] { widths.push_back(camera->getRangeX()); };
        // Attached before the block ends and the flight with it, so the widths are those of the
        // camera on its way.
        watcher->attachToCamera(camera);
    }
    EXPECT_GT(widths.size(), 1u);
    EXPECT_EQ(widths, std::vector(widths.size(), 10.0f));
}

TEST_F(Cameras, FlyingToAnObjectFramesItWhereItsGroupPutsIt)
{
    const auto group = add(make<Yx::Transform>());
    group->setDTrafoOut(Mat4d<double>::translation({30, 0, 0}));
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Position, {0, 0, 5});
    ball->set(Yx::Sphere::Radius, 3);
    add(ball, group);
    view.lookAt({0, -100, 0});
    view.frame();

    view.camera()->flyToObject(view.nodeOf(ball));
    Yx::SyncAll();
    expectNear(view.camera()->getRotCenter(), {30, 0, 5}, 0.05f);
    // The radius of 3 is both half the height and half the depth: 3 / 0.5625 + 3 = 8.33 in front
    // of the ball, whose place is the group's 30 in x plus its own 5 in z.
    expectNear(view.camera()->getCamPos(), {30, -3 / (0.75f * 0.75f) - 3, 5}, 0.1f);
}

TEST_F(Cameras, FlyingToAPointReturnsAtOnceAndEndsJustShortOfIt)
{
    view.lookAt({0, -100, 0}, {5, 0, 0});
    {
        // The flight cannot start while the camera is held, so the call must not be waiting for it.
        const AllocCamera held(view.camera());
        view.camera()->flyToPoint({});
    }
    Yx::SyncAll();
    expectNear(view.camera()->getCamPos(), {0, -4.36f, 0});
    // The camera started out looking at (5, 0, 0), slightly to the side, so the flight has to turn
    // it towards the point as well.
    expectNear(view.camera()->extractCamDir(), {0, 1, 0});
}

TEST_F(Cameras, TheHistoryKeepsFiftyRestingPlacesAndStepsBack)
{
    view.frame();
    const auto refinement = make<Draw3dInfo>();
    refinement->setIdleDraw(1);
    for (int place = 0; place < 120; ++place) {
        // The integer division gives each of the places 0 to 59 twice in a row. A pose that
        // repeats the last one must not be stored again.
        view.camera()->setCamPos({float(place / 2), 0, 0});
        navigation().rememberCamera(*refinement, view.ogl());
    }
    EXPECT_EQ(navigation().getNumberOfStoredCamPositions(), 50u);
    navigation().activatePreviousCam();
    // The newest entry is the current place, 59, so one step back drops it and lands on 58. Had 59
    // been stored twice, the camera would stay there.
    EXPECT_EQ(view.camera()->getCamPos(), Vec3f(58, 0, 0));
    EXPECT_EQ(navigation().getNumberOfStoredCamPositions(), 49u);
}

TEST_F(Cameras, AViewRemembersByItselfWhereItHasRested)
{
    view.addNode(make<Refining>());
    for (const double distance : {5, 6, 7}) {
        view.lookAt({0, -distance, 0});
        view.frame();
    }
    for (const float distance : {6, 5}) {
        navigation().activatePreviousCam();
        view.frame();
        expectNear(view.camera()->getCamPos(), {0, -distance, 0});
    }
}

/// What a model may hold, as the view draws it: a cloud asks for refinement frames, the rest are drawn once.
struct ModelKind {
    const char* name;
    std::function<void(Cameras&, TestView&)> fill;
};

/// A change of camera that the user makes in one go, after which the camera rests.
struct CameraChange {
    const char* name;
    std::function<void(NavigationCtrl&, TestView&)> make;
};

// Runs each model kind with each camera change, 4 x 7 = 28 cases. It is declared after ModelKind,
// whose `fill` therefore takes the base class Cameras.
class EveryRest : public Cameras, public testing::WithParamInterface<std::tuple<ModelKind, CameraChange>> {
public:
    // The lambdas in the table below are not members, and reach the fixture's `add` through this.
    void addSphere() { add(make<Yx::Sphere>()); }
};

const ModelKind modelKinds[] = {
    {"Empty", [](Cameras&, TestView&) {}},
    {"Cloud", [](Cameras&, TestView& view) { view.addNode(make<Refining>()); }},
    {"Mesh", [](Cameras&, TestView& view) { view.addNode(make<Dot>()); }},
    {"Shape", [](Cameras& test, TestView&) { static_cast<EveryRest&>(test).addSphere(); }},
};

const CameraChange cameraChanges[] = {
    {"StandardDirection",
     [](NavigationCtrl&, TestView& view) {
         view.lookAt({0, 0, 9}, {0, 0, 0});
     }},
    {"Orbit", [](NavigationCtrl& navigation, TestView&) { navigation.rotateCenter(0.3f, 0.5f); }},
    {"Walk", [](NavigationCtrl& navigation, TestView&) { navigation.run(true, Pace::Plain, false); }},
    {"SideStep", [](NavigationCtrl& navigation, TestView&) { navigation.moveHorizontal(true, Pace::Plain); }},
    {"Fly",
     [](NavigationCtrl& navigation, TestView&) {
         navigation.alignCamToTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
     }},
    {"TurnOnTheSpot", [](NavigationCtrl& navigation, TestView&) { navigation.turnHorizontal(2); }},
    // Towards a parallel projection the camera keeps its place, and widens its view to keep the centre's size.
    {"Orthographic", [](NavigationCtrl&, TestView& view) { view.scene().switchProjection(_3Root::Orthographic); }},
};

/// Whether the view has told its window, since it was last asked, that its camera has a new place to go back to.
bool toldOfANewCamera(TestView& view)
{
    bool told = false;
    // Empties the whole queue and drops the other messages too, so a call also resets the answer
    // for the next one.
    while (const auto message = view.surface->takeMessage())
        told |= *message == Yx::CameraRememberedMessage;
    return told;
}

INSTANTIATE_TEST_SUITE_P(, EveryRest, testing::Combine(testing::ValuesIn(modelKinds), testing::ValuesIn(cameraChanges)),
                         [](const auto& test) {
                             // Joins the two names, as in "CloudOrbit". GoogleTest accepts only
                             // letters, digits and underscores here, and each name must be unique.
                             return std::string(std::get<0>(test.param).name) + std::get<1>(test.param).name;
                         });

TEST_P(EveryRest, IsRememberedWhateverTheModelHoldsAndPreviousCameraGoesBackToIt)
{
    const auto& [kind, change] = GetParam();
    kind.fill(*this, view);
    view.lookAt({0, -6, 1});
    view.frame();
    // A copy, because the changes alter the view's camera in place or put another one there.
    const auto before = Yx::duplicateOf(*view.camera());
    // Called only to discard what the first resting place has announced; the answer is not needed.
    toldOfANewCamera(view);
    change.make(navigation(), view);
    view.ogl().update(true);
    view.frame();
    ASSERT_FALSE(view.camera()->showsTheSameAs(*before)) << "the change changes the camera";
    // The place before the change and the one after it, each stored once however many frames were
    // drawn.
    EXPECT_EQ(navigation().getNumberOfStoredCamPositions(), 2u);
    EXPECT_TRUE(toldOfANewCamera(view)) << "so that Previous Camera can be offered";

    navigation().activatePreviousCam();
    view.frame();
    expectNear(view.camera()->getCamPos(), before->getCamPos());
    EXPECT_NEAR(view.camera()->getRotZVal(), before->getRotZVal(), 1e-3f);
    EXPECT_EQ(view.camera()->isOrthographic(), before->isOrthographic());
    EXPECT_EQ(view.scene().get(_3Root::CameraMode), _3Root::Perspective);
    // Going back drops the place that was left, and the frame drawn afterwards must not store the
    // restored one a second time.
    EXPECT_EQ(navigation().getNumberOfStoredCamPositions(), 1u);
    EXPECT_FALSE(toldOfANewCamera(view)) << "the camera is back where it was, which is no new place";
}

TEST_F(Cameras, PreviousCameraGoesBackToEachRestingCameraOrthographicOrNot)
{
    view.addNode(make<Dot>());
    view.lookAt({0, -6, 1});
    view.frame();
    view.scene().switchProjection(_3Root::Orthographic);
    view.frame();
    view.lookAt({0, 0, 9});
    view.frame();

    navigation().activatePreviousCam();
    view.frame();
    EXPECT_TRUE(view.camera()->isOrthographic());
    EXPECT_EQ(view.scene().get(_3Root::CameraMode), _3Root::Orthographic);
    // The first two resting places share this position, so only the projection shows which of them
    // the camera has gone back to.
    expectNear(view.camera()->getCamPos(), {0, -6, 1}, 1e-3f);

    navigation().activatePreviousCam();
    view.frame();
    EXPECT_FALSE(view.camera()->isOrthographic());
    EXPECT_EQ(view.scene().get(_3Root::CameraMode), _3Root::Perspective);
    expectNear(view.camera()->getCamPos(), {0, -6, 1}, 1e-3f);
    EXPECT_EQ(navigation().getNumberOfStoredCamPositions(), 1u);
}

TEST_F(TwoViews, ACameraFollowsItsSymbol)
{
    left.frame();
    const auto symbol = dynamicCast<_3Transform>(left.scene().inqCameraVisualizer());
    ASSERT_TRUE(symbol);
    // Never shown in a view: it only turns a position and a direction into the matrix for the
    // symbol.
    const auto moved = make<PerspCamera>();
    moved->setCamPos({1, 2, 3});
    moved->setCamDir({1, 0, 0});
    symbol->getTransformData()->setTrafoOut(moved->getMatIn());
    // The symbol's change reaches the view's camera later than the call, so the checks have to
    // wait for it.
    Yx::SyncAll();
    expectNear(left.camera()->getCamPos(), {1, 2, 3});
    expectNear(left.camera()->extractCamDir(), {1, 0, 0});
}

TEST_F(Cameras, AligningFacesATriangleFromTheSameSideAndDistance)
{
    view.lookAt({1, -3, 5}, {});
    EXPECT_EQ(navigation().alignCamToTriangle({0, 0, 0}, {0, 0, 3}, {3, 0, 0}), Result::Ok);
    // The triangle's centre is (1, 0, 1), and the camera is sqrt(9 + 16) = 5 away on the -y side.
    // It keeps both, although the order of the corners gives a normal towards +y.
    expectNear(view.camera()->getCamPos(), {1, -5, 1});
    expectNear(view.camera()->extractCamDir(), {0, 1, 0});

    const auto skew = closestPointBetweenLines({-2, 0, 0}, {1, 0, 0}, {0, 1, 3}, {0, 0, 1});
    EXPECT_EQ(skew.relation, LineRelation::Skew);
    // The lines are the x axis and a vertical through (0, 1). They come closest at (0, 0, 0) and
    // (0, 1, 0), half way between which lies the result.
    expectNear(skew.midpoint, {0, 0.5f, 0});
}

} // namespace
} // namespace Yx3d
