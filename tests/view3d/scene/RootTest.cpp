/*
 * These tests cover the root of a scene: its camera and lights, viewpoints, stereo pairs, scan
 * colours and the way it frames a scan. Some use a bare root, others one inside a view, and a few
 * use two views of one model. Work that needs another thread or a lock is queued, so Yx::SyncAll()
 * has to run before its effect can be checked. Viewpoints belong to the model and viewpoint
 * functions to classes, so neither is tied to a single root.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/Light.h"
#include "model/Viewpoint.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtReference.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "support/MemoryCloud.h"
#include "support/Patience.h"
#include "support/ProbeNodes.h"
#include "view3d/scene/_3Models.h"

#include <future>

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
constexpr auto MainView = Yx::ViewerRole::Main;

// The camera must be a PerspCamera, because the result of the cast is used directly.
float openingAngle(Camera* camera)
{
    return toDegrees(dynamicCast<PerspCamera>(camera)->getFOVX());
}

/// Calls a function at each change of what it observes.
struct Listener : Yx::Observer {
    explicit Listener(std::function<void()> onChange) : onChange(std::move(onChange)) {}

    // Calls the function within the notification itself, so it runs while the change is still
    // being carried out. The test of the camera locks depends on this.
    Yx::ExecReturn changedNotify(const Yx::Notification&) override
    {
        onChange();
        return Yx::ExecReturn::Done;
    }

    std::function<void()> onChange;
};

class Root : public ModelTest {
protected:
    // Made after the base class has been set up, so the model already exists by then.
    SmartPtr<_3Root> root = make<_3Root>();
};

TEST_F(Root, StartsWithAPerspectiveCameraAndOneLight)
{
    const auto camera = root->getCamera();
    // This is 2 atan(0.75): the window is 0.75 wide to either side at a distance of 1.
    EXPECT_NEAR(openingAngle(camera), 73.74, 0.01);
    EXPECT_EQ(camera->getZNear(), 0.2f);
    EXPECT_EQ(camera->getZFar(), 300);
    EXPECT_EQ(camera->find3Root(), root);
    EXPECT_EQ(root->getNumLights(), 1);
    root->setCurrentPredefinedViewingDirection(12);
    EXPECT_EQ(root->getCurrentPredefinedViewingDirection(), 2u);
}

TEST_F(Root, MadeUnderTheModelLockItGetsItsCameraLater)
{
    {
        const Yx::AllocMain lock;
        root = make<_3Root>();
        // There is no camera yet to take this position; the call has to cope with that.
        root->setCamPos({1, 2, 3});
        EXPECT_EQ(countLogged("to thread queue."), 1u);
    }
    // Comes after the block so that the model lock is free again when the queued work makes the
    // camera.
    Yx::SyncAll();
    EXPECT_TRUE(root->getCamera());
}

TEST_F(Root, LightsKeepTheirPlaces)
{
    const auto third = make<Light>(), replacement = make<Light>();
    // The root starts with a light at 0, so these two go to 1 and 2.
    ASSERT_TRUE(root->addLight(make<Light>()) && root->addLight(third));
    EXPECT_TRUE(root->rmLight(1));
    // None of these may succeed: a place just emptied, a negative one, one not filled so far, and
    // a null light.
    EXPECT_FALSE(root->rmLight(1) || root->rmLight(-1) || root->rmLight(3) || root->addLight(nullptr));
    EXPECT_EQ(root->getLight(2), third);

    // Goes into the gap at 1 and not to the end, while the third light stays at 2.
    root->addLight(replacement);
    EXPECT_EQ(root->getLight(1), replacement);
    root->rmLight(2);
    EXPECT_EQ(root->getNumLights(), 2);

    // Fills the places until the root refuses another light. Taking one away then leaves 7, so
    // there are 8 places in all.
    while (root->addLight(make<Light>())) {
    }
    root->rmLight(3);
    EXPECT_EQ(root->rmAllLights(), 7);
}

TEST_F(Root, ANewCameraTakesOverTheChildrenAndNullIsAllowed)
{
    const auto old = root->getCamera();
    // Hangs on the old camera to show that its children move on to the next one.
    const auto badge = add(make<_3Transform>(), old);
    const auto camera = make<OrthoCamera>();
    root->setCamera(camera, false, false);
    EXPECT_EQ(badge->getParent(), camera);
    // The attribute has to follow the kind of camera, even though the camera was set directly.
    EXPECT_EQ(root->get(_3Root::CameraMode), _3Root::Orthographic);
    EXPECT_FALSE(old->find3Root());

    root->setCamera(nullptr, true, false);
    // Without a camera the position has nowhere to go, so the root must report the zero vector and
    // not (1, 1, 1).
    root->set(_3Root::CameraPosition, {1, 1, 1});
    EXPECT_EQ(root->getCamPos(), Vec3f());
}

TEST_F(Root, NoCameraIsLockedWhileObserversHearOfANewOne)
{
    const SmartPtr<Camera> old = root->getCamera(), camera = make<OrthoCamera>();
    // Declared outside the listener because a future from std::async waits in its destructor for
    // the task to end. As a local it would block the notification for good if a lock were held,
    // and the test would hang where it should fail.
    std::future<void> lockedBoth;
    Listener listener([&] {
        // Locks both cameras on another thread while setCamera() is still notifying. If
        // setCamera() held either of them, the task could not finish in time.
        lockedBoth = std::async(std::launch::async, [&] { const AllocCamera first(old), second(camera); });
        EXPECT_EQ(lockedBoth.wait_for(Yx::Patience), std::future_status::ready);
    });
    root->attr(_3Root::CameraMode).addObserver(&listener);
    root->setCamera(camera, false, false);
    // Valid only if the listener was called. Otherwise the test could pass without having tried
    // the locks.
    EXPECT_TRUE(lockedBoth.valid());
}

TEST_F(Root, DoesWithoutAShownObjectAndWithoutAModel)
{
    model->attr(Yx::Object::MessageAttr).addObserver(root);
    // The bare root has no node for this object, and hearing of its selection must do no harm.
    model->setSelection({add(make<Yx::Transform>())});

    // Lets pending work finish while the context is still there.
    Yx::SyncAll();
    Yx::Models::the()->rmContext(context->getId());
    ASSERT_FALSE(Yx::Models::theRoot());
    // The call still reports success, but with no model to keep the viewpoint the count stays at
    // 0.
    EXPECT_TRUE(root->addViewPoint(root->getCamera(), "Gate"));
    EXPECT_EQ(root->getNumViewPoints(), 0u);
}

TEST_F(Root, SkipsTheKeyOfOlderFiles)
{
    Yx::ReadContextBase reading;
    // The record has to be read past without an error, and its value must not reach the root's own
    // ColorMode.
    Yx::ModelInFormat in(R"(Dummy Attr "ColorMode" "IntAttr" { Value 2 })", reading);
    EXPECT_EQ(root->readFrom(in), Result::Ok);
    EXPECT_EQ(root->get(_3Root::ColorMode), _3Root::ColorPerGroup);
}

TEST_F(Root, DerivesStereoPairs)
{
    const auto camera = dynamicCast<PerspCamera>(root->getCamera());
    camera->setCamDir({0, 0, -1}, {0, 1, 0});
    SmartPtr<PerspCamera> left, right;

    // The eyes stand 0.03 to either side and look the same way, so their windows are shifted by
    // 0.15 * 0.05 = 0.0075 the other way. At the distance 0.03 * 0.2 / 0.0075 = 0.8 both see the
    // same stretch, from -0.6 to 0.6.
    _3Root::adaptStereoCamerasParallel(camera, left, right, 0.06);
    for (const auto& [eye, side] : {std::pair(left, -1.0f), {right, 1.0f}}) {
        double bottom, top, leftEdge, rightEdge;
        eye->getViewFrustumParamter(bottom, top, leftEdge, rightEdge);
        EXPECT_TRUE(isCloseTo(eye->getCamPos(), {0.03f * side, 0, 0}));
        // Half the window is 0.2 * 0.75 wide.
        EXPECT_NEAR(rightEdge, 0.15 * (1 - 0.05 * side), 1e-6);
        EXPECT_NEAR(leftEdge, 0.15 * (-1 - 0.05 * side), 1e-6);
    }

    // Here the eyes are turned towards one point 120 ahead of the middle. Going 120 along either
    // direction must therefore end there.
    _3Root::adaptStereoCamerasToeIn(camera, left, right, 0.06);
    for (const auto& eye : {left, right})
        EXPECT_TRUE(isCloseTo(eye->getCamPos() + eye->extractCamDir() * 120, {0, 0, -120}, 1e-3f));
}

TEST_F(Root, NamesViewpointsUniquely)
{
    // A name in use gets the next number, and an empty one starts as ViewPoint. A number at the
    // end is read as a number, so 007 becomes 7 and a 0 is dropped. The 2 in Door2a is not at the
    // end, so a 1 is added after the letter. A name of digits alone stays as it is.
    const std::pair<String, String> namesInTurn[] = {{"", "ViewPoint"},     {"", "ViewPoint1"}, {"", "ViewPoint2"},
                                                     {"Scan007", "Scan7"},  {"Scan7", "Scan8"}, {"Door2a", "Door2a"},
                                                     {"Door2a", "Door2a1"}, {"View0", "View"},  {"12", "12"}};
    for (const auto& [wanted, given] : namesInTurn) {
        ASSERT_TRUE(root->addViewPoint(root->getCamera(), wanted));
        EXPECT_EQ(root->getViewPoint(root->getNumViewPoints() - 1)->getName(), given);
    }
    EXPECT_EQ(root->getCurrentViewPoint(), 7u);
    // Nine viewpoints have the indices 0 to 8, so 9 is the first beyond the end. It gives null, as
    // an unknown name does.
    EXPECT_FALSE(root->getViewPoint(9) || root->getViewPoint("Window"));
}

TEST_F(Root, AsksTheViewpointFunctionsOfANodesClassesByPriority)
{
    // Returns a null camera, by which a function says that it has no view to offer.
    const _3Root::ViewpointFunction refuse = [](auto...) { return SmartPtr<Camera>(); };
    const _3Root::ViewpointFunction ortho = [](auto...) { return SmartPtr<Camera>(make<OrthoCamera>()); };
    const _3Root::ViewpointFunction persp = [](auto...) { return SmartPtr<Camera>(make<PerspCamera>()); };
    const auto node = make<ScanProbe>();
    node->setName("Station");

    _3Root::registerViewpointFunction(ScanProbe::Class(), refuse, 5);
    EXPECT_FALSE(root->activateViewPoint(node, MainView, false));

    // Registered for another of the node's classes. It supplies the camera that the probe's own
    // function refuses, so a refusal does not end the search.
    _3Root::registerViewpointFunction(_3ScanNode::Class(), ortho, 0);
    EXPECT_TRUE(root->activateViewPoint(node, MainView, false));
    EXPECT_TRUE(isA<OrthoCamera>(root->getCamera()));
    EXPECT_EQ(root->getCamera()->getName(), "Station");

    // A class has one function: registering again replaces it and returns the former one. From now
    // on the probe's own function is preferred to the other one, though both have priority 0.
    EXPECT_EQ(_3Root::registerViewpointFunction(ScanProbe::Class(), persp, 0), refuse);
    EXPECT_FALSE(root->activateViewPoint(node, Yx::ViewerRole::QuickView, false));
    EXPECT_TRUE(root->activateViewPoint(node, MainView, false));
    EXPECT_TRUE(isA<PerspCamera>(root->getCamera()));
}

using RootInView = OneView;

TEST_F(RootInView, CameraModeFromAWorkerWaitsForTheUiQueueAndKeepsThePose)
{
    view.lookAt({3, -4, 5}, {0, 1, 0});
    const Vec3f direction = view.camera()->extractCamDir();
    // The worker may not exchange the camera itself, so the change is queued. Until SyncAll() runs
    // the queue, the view keeps its perspective camera even though the thread has already ended.
    std::thread([&] { view.scene().set(_3Root::CameraMode, _3Root::Orthographic); }).join();
    EXPECT_TRUE(isA<PerspCamera>(view.camera()));
    EXPECT_GE(countLogged("to UI queue."), 1u);

    Yx::SyncAll();
    const auto camera = view.camera();
    EXPECT_TRUE(isA<OrthoCamera>(camera));
    EXPECT_TRUE(isCloseTo(camera->getCamPos(), {3, -4, 5}));
    EXPECT_TRUE(isCloseTo(camera->extractCamDir(), direction));
    EXPECT_TRUE(isCloseTo(camera->getRotCenter(), {0, 1, 0}));
    // The new camera must also take over the proportions of the view, not just the pose.
    EXPECT_EQ(camera->getAspectRatio(), 0.75);
}

TEST_F(RootInView, TheFrameRateCountsFramesAndNotPasses)
{
    const auto info = view.ogl().getDraw3dInfo();
    // The rate is 0 until the first measurement is complete, so the loop draws until then. N
    // frames in half a second or more make at most 2 N a second; counting each pass as a frame
    // could exceed that.
    while (info->getFps() == 0) {
        view.ogl().update(true);
        view.frame();
    }
    // It is the count of at least half a second.
    EXPECT_LE(uint64_t(info->getFps()), 2 * view.ogl().getFrameCount());
}

TEST_F(RootInView, AViewpointIsKeptInTheModelsFrame)
{
    const Matrix quarterTurn = Matrix::rotation({0, 0, 1}, std::numbers::pi / 2);
    model->setDTrafoOut(quarterTurn * Matrix::translation({500'000, 5'000'000, 0}));
    Yx::SyncAll();
    // Sets the scene's origin 10 away from the model's in x, so the two frames differ in both turn
    // and position.
    view.scene().setParentTranslation({500'010, 5'000'000, 0});
    view.camera()->setCamPos({1, 2, 3});
    view.camera()->setCamDir({1, 0, 0});
    view.camera()->setWidth(1, 2);
    view.scene().addViewPoint(view.camera(), "Gate");

    const auto viewpoint = _3Root::getViewPoint("Gate");
    // The camera is at (500011, 5000002, 3) in the world, which is (11, 2, 3) from the model's
    // origin. Undoing the quarter turn maps (x, y) to (y, -x) and gives (2, -11, 3). The direction
    // (1, 0, 0) becomes (0, -1, 0) in the same way.
    EXPECT_TRUE(isCloseTo(viewpoint->getData().position, {2, -11, 3}));
    EXPECT_TRUE(isCloseTo(viewpoint->getData().direction, {0, -1, 0}));

    // Changes the mode and the pose first, so that activating the viewpoint has something to
    // restore.
    view.scene().set(_3Root::CameraMode, _3Root::Orthographic);
    view.lookAt({0, 0, 0}, {0, 1, 1});
    ASSERT_TRUE(view.scene().activateViewPoint(viewpoint, MainView, false));
    EXPECT_TRUE(isCloseTo(view.camera()->getCamPos(), {1, 2, 3}));
    EXPECT_TRUE(isCloseTo(view.camera()->extractCamDir(), {1, 0, 0}));
    // A width of 1 at distance 2 becomes 2 at distance 4, as it should for a perspective camera.
    EXPECT_NEAR(view.camera()->getWidth(4), 2, 1e-4);
    EXPECT_EQ(view.scene().getCurrentViewPoint(), 0u);
}

TEST_F(RootInView, RemovingTheRootClosesItsView)
{
    view.scene().remove();
    Yx::SyncAll();
    EXPECT_FALSE(Yx::BaseViewer::isKnownViewer(view.host));
    EXPECT_FALSE(model->findViews());
}

using RootsOfTwoViews = TwoViews;

TEST_F(RootsOfTwoViews, EachFindsAndHighlightsItsOwnCopy)
{
    const auto first = add(make<Yx::Transform>()), second = add(make<Yx::Transform>());
    EXPECT_EQ(left.nodeOf(first)->find3Root(), &left.scene());
    EXPECT_EQ(right.nodeOf(first)->find3Root(), &right.scene());
    // This object was never added to the model, so no view has a node for it.
    EXPECT_FALSE(left.nodeOf(make<Yx::Transform>()));

    model->setSelection({first});
    // Replaces the first selection, so the highlight has to move in both views.
    model->setSelection({second});
    for (const TestView* view : {&left, &right})
        EXPECT_TRUE(view->nodeOf(second)->isHighlighted() && !view->nodeOf(first)->isHighlighted());
}

TEST_F(RootsOfTwoViews, OneShowsTheOthersCameraAndFollowsIt)
{
    // Looked up anew each time, because the symbol is replaced when the left camera is.
    const auto symbol = [&] { return right.nodeOf(left.scene().getCameraVisualizer()); };
    left.lookAt({-1, 0, 0}, {5, 0, 0});
    const size_t before = right.scene().getNumChildren();

    right.host->getVisibilityManager()->setCamerasVisible(true);
    // Attached twice in a row, the symbol must still add only one child.
    right.scene().attachCameraVisualizer();
    right.scene().attachCameraVisualizer();
    EXPECT_EQ(right.scene().getNumChildren(), before + 1);
    right.frame();
    const uint64_t frames = right.ogl().getFrameCount();

    // A duplicate taken before the move. It must keep the old position, so it may not share its
    // pose with the camera.
    const auto remembered = Yx::duplicateOf(*left.camera());
    left.lookAt({1, 0, 0}, {5, 0, 0});
    left.frame();
    right.frame();
    EXPECT_GT(right.ogl().getFrameCount(), frames);
    EXPECT_TRUE(isCloseTo(Vec3f(symbol()->getDTrafoOut()->getTranslation()), {1, 0, 0}));
    EXPECT_TRUE(isCloseTo(remembered->getCamPos(), {-1, 0, 0}));

    // The symbol's body lies behind the camera's position.
    right.lookAt({0, -3, 0});
    // The left camera is at (1, 0, 0) and looks along +x, so a point 0.35 behind it is x = 0.65.
    // After the move to -1 that point is at -1.35 and the old place must be empty.
    EXPECT_FALSE(isBlack(right.colorAt({0.65f, 0, 0})));
    left.lookAt({-1, 0, 0}, {5, 0, 0});
    EXPECT_TRUE(isBlack(right.colorAt({0.65f, 0, 0})));
    EXPECT_FALSE(isBlack(right.colorAt({-1.35f, 0, 0})));

    // Keeps the old symbol for comparison: the new kind of camera has to bring a new one in its
    // place, not in addition.
    const auto old = symbol();
    left.scene().set(_3Root::CameraMode, _3Root::Orthographic);
    Yx::SyncAll();
    EXPECT_TRUE(symbol() && symbol() != old);
    EXPECT_EQ(right.scene().getNumChildren(), before + 1);

    // Closing the left view must take its symbol out of the right one.
    left.host->destroyWindow();
    Yx::SyncAll();
    EXPECT_EQ(right.scene().getNumChildren(), before);
}

class RootWithScans : public OneView {
protected:
    // Has to come before any scan is added, because probeOf() expects the view's node for each
    // scan to be a ScanProbe.
    RootWithScans() { mirrorAs<Yx::PtSetObject, ScanProbe>(); }

    SmartPtr<ScanProbe> probeOf(const Yx::Object* scan) const { return dynamicCast<ScanProbe>(view.nodeOf(scan)); }

    // Puts the selection straight onto the probe. The scan must already have its node in the view
    // and a point set to select from.
    void select(const Yx::PtSetObject& scan, const Rect& cells) const
    {
        const auto reference = make<Yx::PtReference>();
        reference->setSelectionData(make<Yx::RectSelection>(*scan.getPointSet(), cells));
        probeOf(&scan)->reference = reference;
    }

    // Expects the scan to be showable and returns the camera that showPointSet() has set up. For a
    // scan without data the tests call showPointSet() themselves.
    SmartPtr<Camera> shown(const Yx::Object* scan) const
    {
        const auto camera = make<PerspCamera>();
        EXPECT_TRUE(view.scene().showPointSet(probeOf(scan), camera, true));
        return camera;
    }
};

TEST_F(RootWithScans, ColorsThemOneByOneOrByGroup)
{
    const auto hall = add(make<Yx::PtSetFolder>());
    // An empty folder between the two others. It must not use up a colour, so the yard gets the
    // one right after the hall's.
    add(make<Yx::PtSetFolder>());
    const auto yard = add(make<Yx::PtSetFolder>());
    const SmartPtr<Yx::PtSetObject> scans[] = {add(scanAt({}), hall), add(scanAt({}), hall), add(scanAt({}), yard)};
    // Waits for the nodes of new scans before setting the mode, and checks that each probe was
    // given the colour that the root reports for it.
    const auto colors = [&](int mode) {
        Yx::SyncAll();
        view.scene().set(_3Root::ColorMode, mode);
        std::vector<Rgb8> found;
        for (const auto& scan : scans) {
            found.push_back(view.scene().getColorForScan(scan->getUuid()));
            EXPECT_EQ(probeOf(scan)->color, found.back());
        }
        return found;
    };

    const auto perScan = colors(_3Root::ColorPerScan), palette = _3Models::context()->getScanPointColors();
    ASSERT_GT(palette.size(), 3u);
    // The scans start at entry 1; entry 0 of the palette is left out.
    EXPECT_EQ(perScan, (std::vector{palette[1], palette[2], palette[3]}));
    EXPECT_EQ(colors(_3Root::ColorPerGroup), (std::vector{palette[1], palette[1], palette[2]}));
    // With a mode that is none of the three named ones, the colours are the same as by group.
    EXPECT_EQ(colors(7), (std::vector{palette[1], palette[1], palette[2]}));
    EXPECT_EQ(colors(_3Root::NoScanColors), std::vector(3, Rgb8{255, 255, 255}));
}

TEST_F(RootWithScans, AnEmptyPaletteColorsNothingAndStillTellsOfIt)
{
    const auto scan = add(scanAt({}));
    Yx::SyncAll();
    int updates = 0;
    Listener listener([&] { ++updates; });
    view.scene().attr(_3Root::UpdatedColor).addObserver(&listener);
    // With no entries there is nothing to choose from: the scan must read as white, and the
    // observer must still be told exactly once.
    view.scene().assignColorsToScans(_3Root::ColorPerScan, {});
    EXPECT_EQ(view.scene().getColorForScan(scan->getUuid()), Rgb8(255, 255, 255));
    EXPECT_EQ(updates, 1);
}

TEST_F(RootWithScans, StandsAtTheScannerAndTurnsOnlyWhenThereIsNothingAhead)
{
    const auto all = shown(add(loadedScanAt({1, 2, 3})));
    EXPECT_TRUE(isCloseTo(all->getCamPos(), {1, 2, 3}));
    // This scan has data ahead, so the camera keeps looking along the scanner's -x.
    EXPECT_TRUE(isCloseTo(all->extractCamDir(), {-1, 0, 0}));
    EXPECT_EQ(all->getAspectRatio(), 0.75);

    // Its data lies along its own -x, which its pose turns to the scene's -y.
    const auto sector = loadedScanAt({}, 150, 60);
    // A quarter turn about z takes -x to -y, hence the expected direction (0, -1, 0).
    sector->setDTrafoOut(Matrix::rotation({0, 0, 1}, std::numbers::pi / 2));
    // Sets the reference to null, so the probe has to be shown without any selection.
    probeOf(add(sector))->reference = nullptr;
    EXPECT_TRUE(isCloseTo(shown(sector)->extractCamDir(), {0, -1, 0}, 0.01f));

    // A scan without points gives no view, and the call has to say so.
    EXPECT_FALSE(view.scene().showPointSet(probeOf(add(scanAt({}))), all, true));

    // The proportions come from the scene's camera. Without one they fall back to 1.
    view.scene().setCamera(nullptr, false, false);
    EXPECT_EQ(shown(sector)->getAspectRatio(), 1);
}

TEST_F(RootWithScans, FramesASelection)
{
    const auto scan = add(loadedScanAt({1, 2, 3}));
    select(*scan, {80, 20, 100, 40});
    const auto narrow = shown(scan);
    EXPECT_TRUE(isCloseTo(narrow->extractCamDir(), {0, 1, 0}, 0.01f));
    // Turning the view later has to happen around the scanner and not around the selected points.
    EXPECT_TRUE(isCloseTo(narrow->getRotCenter(), {1, 2, 3}));
    // The corners are 5 sin 9.5° √2 off the axis, at a distance of 4.93.
    EXPECT_NEAR(openingAngle(narrow), 33, 0.5);

    // 102.7 degrees is 2 atan(1.25), a half width of 1 widened by a quarter. The narrow case
    // agrees with the same margin: 1.167 / 4.93 * 1.25 is 0.296, and 2 atan(0.296) is 33 degrees.
    select(*scan, {0, 0, 200, 60});
    EXPECT_NEAR(openingAngle(shown(scan)), 102.7, 0.05);
}

TEST_F(RootWithScans, InAPointCloudItFacesWhatIsLevel)
{
    Yx::MemoryCloud cloud;
    cloud.addWall({-0.5, -0.5, -8}, {0.005, 0, 0}, {0, 0.005, 0}, 200, {}); // The floor is fuller.
    // The wall stands at the scanner's own height, 20 away along +y, while the denser floor lies 8
    // below. Facing the most points would turn the camera down, so the expected +y shows that
    // level points count for more.
    cloud.addWall({-0.5, 20, -0.5}, {0.05, 0, 0}, {0, 0, 0.05}, 20, {});
    const auto scan = scanAt({1, 2, 3});
    scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));

    const auto camera = shown(add(scan));
    EXPECT_TRUE(isCloseTo(camera->getCamPos(), {1, 2, 3}));
    EXPECT_TRUE(isCloseTo(camera->extractCamDir(), {0, 1, 0}, 0.05f));
}

} // namespace
} // namespace Yx3d
