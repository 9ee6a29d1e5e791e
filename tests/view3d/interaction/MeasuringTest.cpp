/*
 * Simulated clicks, keys and cursor moves are sent through a `MeasureObject3dHandler`, and the
 * tests check the points it takes, the measurements it puts into the model, its status texts and
 * its beeps. The `Measuring` fixture installs a listener and draws points on the plane y = 0,
 * which give a click its depth; `start` then makes a new handler the event handler of the view.
 * `at` turns a place on the plane into the pixel to click, and `addScanOnThePlane` adds scan
 * points that a click can snap to. With `betweenObjects` set, clicks pick spheres, planes and
 * pipes instead of points.
 */
#include "User.h"
#include "model/RootObject.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/View3dPtsCollector.h"
#include "support/MemoryCloud.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/shapes/_3Line.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;

/// Keeps the status texts and counts the beeps.
class Listener : public Yx::AppInterface {
public:
    void showStatusText(const String& text) override { status = text; }
    void beep() override { ++beeps; }

    // Holds the latest text alone; a newer one replaces it.
    String status;
    int beeps = 0;
};

/// Of the scan points that tests place.
constexpr double Spacing = 0.08;

// Shown as long as no point is set, and again once a measurement is finished.
const String StartText =
    "Measurement: Click to start the measure line, double click to finish measurement; Escape ends.";
// Shown from the first point on, when there is a line to extend.
const String ExtendText =
    "Measurement: Click to extend the measure line, double click to finish measurement; Escape ends.";

class Measuring : public User {
protected:
    explicit Measuring(Yx::ViewerRole role = Yx::ViewerRole::Main) : User(role), listener(make<Listener>())
    {
        // Installed before a handler is started, so that the text shown at the start is caught
        // too.
        Yx::Models::the()->setAppInterface(listener);
        // Scan points across the view, on the plane y = 0.
        view.addNode(square(Probe::Points, {0, 0, 0}, 8, Green));
        // A click takes its depth from what is drawn, so the points have to be on screen before
        // the first one.
        view.frame();
    }

    SmartPtr<MeasureObject3dHandler> start(bool betweenObjects = false)
    {
        // A second call replaces the handler of the first, and the new one starts without points.
        // The pointer is returned so that a test can look into the handler.
        auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, betweenObjects);
        view.host->setEventHandler(measuring);
        return measuring;
    }

    /// The measurements of the model.
    Yx::MutableObjectList<Yx::MeasureObject> measurements() const
    {
        // Without a second argument the folder is only looked up, not created. It may be missing
        // before the first measurement, which counts as an empty list.
        const auto folder = model->getSpecialFolder(Yx::ObjName::Measurements);
        return folder ? folder->collect<Yx::MeasureObject>(1, 1) : Yx::MutableObjectList<Yx::MeasureObject>();
    }

    /// A scan whose points lie on the plane y = 0, `Spacing` apart, from `from` to `to` in x and z. Its scanner stands
    /// at `scanner`; the points stay where they are.
    SmartPtr<Yx::PtSetObject> addScanOnThePlane(const Vec3d<double>& scanner = {}, Yx::Object* parent = nullptr,
                                                double from = -2, double to = 2)
    {
        Yx::MemoryCloud cloud;
        // The corner is given relative to the scanner and the placement adds the scanner again:
        // with the scanner at x = 11 the wall starts at -2 - 11 = -13 in the scan and at -2 in the
        // world. From -2 to 2 there are 4 / 0.08 = 50 gaps and so 51 points; rounding keeps a
        // quotient just below 50 from losing one.
        cloud.addWall(Vec3d<double>(from, 0, from) - scanner, {Spacing, 0, 0}, {0, 0, Spacing},
                      int(std::lround((to - from) / Spacing)) + 1, {0, 0, 255});
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(Mat4d<double>::translation(scanner));
        using DataBase = Yx::ScanPointOctDataBase;
        const auto dataBase = make<DataBase>(DataBase::Kind::Scan, cloud.octree());
        // A database without a grid keeps the placement that it was given.
        dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
        scan->setOwnDataBase(dataBase);
        return add(scan, parent);
    }
    /// The pixel where a point of the plane y = 0 shows.
    Vec2i at(float x, float z) const { return view.pixelOf({x, 0, z}); }

    SmartPtr<Listener> listener;
};

TEST_F(Measuring, ClicksMakeAMeasureLineThatReturnFinishesAndSelects)
{
    const auto measuring = start();
    EXPECT_EQ(listener->status, StartText);
    click(at(0, 0));
    EXPECT_EQ(listener->status, ExtendText);
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 1);
    EXPECT_THAT(measuring->getMeasuredPoints()[0], IsNear(Vec3f(0, 0, 0), 0.05f));
    // A measurement needs two points, so the first click is kept in the handler and the model
    // stays as it is.
    EXPECT_TRUE(measurements().empty()) << "not before the second point";

    click(at(2, 1));
    const auto made = measurements();
    ASSERT_EQ(made.size(), 1);
    const auto polygon = made[0]->get(Yx::MeasureObject::LinePolygon);
    ASSERT_EQ(polygon.size(), 2);
    EXPECT_THAT(Vec3f(polygon[1]), IsNear(Vec3f(2, 0, 1), 0.05f));
    // The object is in the model from the second point on, but stays open for more points until
    // Return.
    EXPECT_FALSE(made[0]->isFinished());

    tap(Key::Return);
    EXPECT_TRUE(made[0]->isFinished());
    EXPECT_EQ(model->getSelectionList(), Yx::SelectionList{made[0]});
    // Finishing empties the handler without removing it, so the next click begins another
    // measurement.
    EXPECT_TRUE(measuring->getMeasuredPoints().empty());
    EXPECT_EQ(listener->status, StartText);
}

TEST_F(Measuring, ANewMeasurementIsNamedWithTheNextIndexAmongItsSiblings)
{
    const auto measure = [&](float z) {
        start();
        click(at(0, z));
        click(at(1, z));
        tap(Key::Return);
    };
    measure(0);
    measure(0.5f);
    auto made = measurements();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->getName(), String("Measurement1"));
    EXPECT_EQ(made[1]->getName(), String("Measurement2"));

    // Renamed or removed ones leave their index free; the next is counted on from the highest there is.
    made[0]->setName("Measurement7");
    // A name without an index does not count, so the highest index is 7 and the next measurement
    // gets 8.
    made[1]->setName("Wall to wall");
    measure(1);
    made = measurements();
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(made[2]->getName(), String("Measurement8"));
}

MATCHER(IsOnTheScansGrid, "")
{
    const auto offGrid = [](float value) {
        // The scans used here have their points at -2 plus a multiple of the spacing. For 0.04
        // that gives 2.04 / 0.08 = 25.5 steps, which is 0.04 off the grid; 0.08 gives 26 steps and
        // lies on it.
        const double steps = (value + 2) / Spacing;
        return std::abs(steps - std::round(steps)) * Spacing;
    };
    *result_listener << "which is " << arg.x << ", " << arg.y << ", " << arg.z;
    // All three coordinates have to fit: a point on the plane but between scan points does not
    // match.
    return std::abs(arg.y) < 1e-3 && offGrid(arg.x) < 1e-3 && offGrid(arg.z) < 1e-3;
}

TEST_F(Measuring, AClickTakesTheScanPointNearestToTheDepthThere)
{
    addScanOnThePlane();
    const auto measuring = start();
    // Between four scan points; the probe's drawn points give the depth.
    click(at(0.04f, 0.04f));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 1);
    const Vec3f taken = measuring->getMeasuredPoints()[0];
    EXPECT_THAT(taken, IsOnTheScansGrid());
    EXPECT_THAT(taken, IsNear(Vec3f(0.04f, 0, 0.04f), 0.1f));
}

TEST_F(Measuring, BothEndsOfALongMeasurementSnapAsTheHeadsetsDo)
{
    // A wall-to-wall measure whose ends lie 9 m and 13 m from the scanner, both within a scanner's reach.
    addScanOnThePlane({11, 0, 0});
    const auto measuring = start();
    // Both clicks lie halfway between grid lines, so only points that were snapped can match.
    click(at(1.64f, 0.04f));
    click(at(-1.64f, 0.04f));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 2);
    for (const Vec3f& end : measuring->getMeasuredPoints())
        EXPECT_THAT(end, IsOnTheScansGrid());
}

TEST_F(Measuring, TheScanPointsOfAScannerBeyondReachAreNotTaken)
{
    // The points are where they were in the test before, but the click is now 25 - 1.64 = 23.36
    // from the scanner. It still sets a point, taken from the depth alone.
    addScanOnThePlane({25, 0, 0});
    const auto measuring = start();
    click(at(1.64f, 0.04f));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 1);
    EXPECT_THAT(measuring->getMeasuredPoints()[0], testing::Not(IsOnTheScansGrid()));
}

TEST_F(Measuring, WithoutAScanPointNearByTheDepthPointStays)
{
    // The scan's points begin 2 from the click in x and in z.
    addScanOnThePlane({}, nullptr, 2, 4);
    const auto measuring = start();
    // The nearest scan point is at (2, 0, 2), 1.96 away in both directions, so the depth point is
    // kept as it is.
    click(at(0.04f, 0.04f));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 1);
    EXPECT_THAT(measuring->getMeasuredPoints()[0], testing::Not(IsOnTheScansGrid()));
}

TEST_F(Measuring, InClearViewADepthThatNoScanPointBacksIsNotMeasured)
{
    // As in the test before, but the depth may now lie behind what is drawn.
    addScanOnThePlane({}, nullptr, 2, 4);
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
    // The effect has to take part in a drawn frame before the click; the assertion after it stops
    // the test where it did not.
    view.frame();
    ASSERT_TRUE(view.ogl().wasClearViewActive());
    const auto measuring = start();
    click(at(0.04f, 0.04f));
    EXPECT_TRUE(measuring->getMeasuredPoints().empty());
}

TEST_F(Measuring, TheCollectorFindsTheNearestShownScanPointWithinTheRadius)
{
    using Yx::View3dPtsCollector;
    const auto scan = addScanOnThePlane();
    // The nearest grid point is (0.08, 0, 0.16), about 0.044 away and so within the radius of 0.1.
    const Vec3d<double> near{0.05, 0.03, 0.15};
    EXPECT_THAT(Vec3f(View3dPtsCollector::getPointFromActiveView(near, 0.1, 10)),
                IsNear(Vec3f(0.08f, 0, 0.16f), 2e-3f));
    // The second argument limits the distance from the place to the scan point, the third the
    // distance to the scanner. A zero vector means that nothing was found.
    EXPECT_EQ(View3dPtsCollector::getPointFromActiveView({0.04, 0.2, 0.04}, 0.1, 10), Vec3d<double>())
        << "too far from the plane";
    EXPECT_EQ(View3dPtsCollector::getPointFromActiveView({3, 0, 0}, 0.1, 10), Vec3d<double>()) << "beyond the scan";
    // The place is about 0.16 from the scanner at the origin, more than the 0.1 allowed here.
    EXPECT_EQ(View3dPtsCollector::getPointFromActiveView(near, 0.1, 0.1), Vec3d<double>()) << "the scanner is too far";

    view.host->getVisibilityManager()->setVisibility(scan->getLayer(), false);
    EXPECT_EQ(View3dPtsCollector::getPointFromActiveView(near, 0.1, 10), Vec3d<double>()) << "a hidden layer";
    view.host->getVisibilityManager()->setVisibility(scan->getLayer(), true);
    // The point has to be found again first; otherwise the hidden layer could be the reason why
    // the next search finds nothing.
    ASSERT_NE(View3dPtsCollector::getPointFromActiveView(near, 0.1, 10), Vec3d<double>());
    view.host->setObjectsVisible({scan}, false);
    EXPECT_EQ(View3dPtsCollector::getPointFromActiveView(near, 0.1, 10), Vec3d<double>()) << "hidden in the view";
}

TEST_F(Measuring, FinishingMovesTheMeasurementNextToItsScansWhereItStays)
{
    const auto site = add(make<Yx::Transform>());
    site->setName("Site");
    // The two scans leave a gap from -0.4 to 0.4, so each click below has just one scan near it.
    const auto west = addScanOnThePlane({}, site, -2, -0.4), east = addScanOnThePlane({}, site, 0.4, 2);
    // The points are kept in the frame of the folder, which the move changes.
    model->getSpecialFolder(Yx::ObjName::Measurements, true)->setDTrafoOut(Mat4d<double>::translation({5, 0, 0}));
    const auto measuring = start();
    click(at(-1.16f, -1.16f));
    click(at(1.24f, 1.24f));
    // The scans are listed in the order of the points. They share the parent `site`, which is
    // where the finished measurement goes.
    EXPECT_EQ(measuring->getPointScans(), (std::vector<SmartPtr<Yx::PtSetObject>>{west, east}));
    ASSERT_EQ(measurements().size(), 1);
    const auto made = measurements()[0];
    // Compared in global coordinates, because the local ones have to change: the new folder lacks
    // the shift by 5 of the old one.
    const auto before = made->getGlobalPoints();

    tap(Key::Return);
    ASSERT_TRUE(made->getParent());
    EXPECT_EQ(made->getParent()->inqObjPath(), site->inqObjPath() + "/Measurements");
    const auto after = made->getGlobalPoints();
    ASSERT_EQ(after.size(), 2);
    EXPECT_LT((after[0] - before[0]).length() + (after[1] - before[1]).length(), 1e-6);
    EXPECT_EQ(model->getSelectionList(), Yx::SelectionList{made});
}

TEST_F(Measuring, AMeasurementThatLeavesTheFolderMadeForItLeavesNoEmptyFolder)
{
    const auto site = add(make<Yx::Transform>());
    site->setName("Site");
    addScanOnThePlane({}, site);
    // Looks the folder up anew at each call and does not create it, so asking leaves the model
    // unchanged.
    const auto rootFolder = [&] { return model->getSpecialFolder(Yx::ObjName::Measurements); };
    ASSERT_FALSE(rootFolder());
    start();
    click(at(0.04f, 0.04f));
    click(at(1.04f, 1.04f));
    // The double click sets the third point and finishes in one go, without Return.
    doubleClick(at(-1.04f, 1.04f));
    const auto next = site->findChild(String("Measurements"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->collect<Yx::MeasureObject>(1, 1).size(), 1);
    EXPECT_FALSE(rootFolder()) << "an empty folder stays at the root";

    // A measurement that is taken back takes the folder made for it too.
    click(at(0.04f, 0.04f));
    click(at(1.04f, 1.04f));
    ASSERT_TRUE(rootFolder());
    // Two points were set, so it takes two keystrokes to get back to nothing.
    tap(Key::Backspace);
    tap(Key::Backspace);
    EXPECT_FALSE(rootFolder());

    // A folder that the model had stays, empty or not.
    const auto kept = model->getSpecialFolder(Yx::ObjName::Measurements, true);
    click(at(0.04f, 0.04f));
    doubleClick(at(1.04f, 1.04f));
    EXPECT_EQ(rootFolder(), kept);
    const auto beside = next->collect<Yx::MeasureObject>(1, 1);
    ASSERT_EQ(beside.size(), 2);
    // Each was the first in the folder that it was made in; beside the scans the second is renamed.
    EXPECT_EQ(beside[0]->getName(), String("Measurement1"));
    EXPECT_EQ(beside[1]->getName(), String("Measurement2"));
}

TEST_F(Measuring, BackspaceForgetsTheScanOfThePoint)
{
    const auto scan = addScanOnThePlane();
    const auto measuring = start();
    click(at(0.04f, 0.04f));
    click(at(1.04f, 1.04f));
    click(at(-1.04f, 1.04f));
    ASSERT_EQ(measuring->getPointScans().size(), 3);
    tap(Key::Backspace);
    // There is one entry for each point, even when the points share a scan, and Backspace shortens
    // both lists together.
    EXPECT_EQ(measuring->getPointScans(), (std::vector<SmartPtr<Yx::PtSetObject>>{scan, scan}));
    tap(Key::Return);
    EXPECT_EQ(measurements().size(), 1) << "a single scan at the top keeps it in the model's folder";
}

TEST_F(Measuring, KeysStepBackCloseAndBeepWhereTheyCannot)
{
    const auto measuring = start();
    tap(Key::Backspace);
    EXPECT_EQ(listener->beeps, 1) << "nothing to take back";
    click(at(0, 0));
    tap(Key::Return);
    // The refused Return leaves the point in place, and the next click extends from it.
    EXPECT_EQ(listener->beeps, 2) << "one point is no measurement";

    click(at(2, 0));
    // With one point left there is no line any more, so the measurement leaves the model while the
    // handler keeps its first point.
    tap(Key::Backspace);
    EXPECT_TRUE(measurements().empty());
    EXPECT_EQ(measuring->getMeasuredPoints().size(), 1);

    click(at(2, 0));
    click(at(2, 2));
    tap(Key::Home);
    const auto made = measurements();
    ASSERT_EQ(made.size(), 1);
    const auto polygon = made[0]->get(Yx::MeasureObject::LinePolygon);
    // Home closes the line by repeating the first point at the end, so three clicks give four
    // corners. It finishes the measurement as well.
    ASSERT_EQ(polygon.size(), 4);
    EXPECT_EQ(polygon.front(), polygon.back());
    EXPECT_TRUE(made[0]->isFinished());
}

TEST_F(Measuring, EscapeLeavesTheToolAndKeepsWhatWasMeasured)
{
    const auto regular = view.host->getEventHandler();
    auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
    // Set up by hand and not with `start`, since the handler is marked as temporary before it is
    // installed. Escape then gives the view the handler that it had before.
    measuring->setTemporary(true);
    view.host->setEventHandler(measuring);
    click(at(0, 0));
    click(at(2, 0));
    tap(Key::Escape);
    EXPECT_EQ(view.host->getEventHandler(), regular) << "the view has its own handler back";
    const auto made = measurements();
    ASSERT_EQ(made.size(), 1);
    // Escape finishes a line of two points just as Return does; it does not discard it.
    EXPECT_TRUE(made[0]->isFinished());
    EXPECT_EQ(listener->beeps, 0);
}

TEST_F(Measuring, ANearerObjectWinsOverTheScanPoint)
{
    const auto measuring = start();
    addBall({0, -3, 0}, 0.5);
    click(at(0, 0));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 1);
    // The centre of the ball is taken, not the spot on its surface that was clicked and not the
    // drawn plane behind it.
    EXPECT_THAT(measuring->getMeasuredPoints()[0], IsNear(Vec3f(0, -3, 0), 0.001f));
}

TEST_F(Measuring, TheRubberBandFollowsTheCursorInTheOverlay)
{
    const auto measuring = start();
    moveTo(at(1, 1));
    EXPECT_FALSE(measuring->getRubberBand()) << "not before the first point";
    click(at(0, 0));
    moveTo(at(1, 1));
    const auto band = measuring->getRubberBand();
    ASSERT_TRUE(band);
    // The band hangs in the secondary scene, apart from the measured objects, so it can change
    // without the scene being drawn again.
    EXPECT_EQ(band->getParent(), view.ogl().getSecondarySceneRoot());
    measuring.get()->resetMeasurement();
    // The test's own pointer keeps the band alive, so that its missing parent can still be checked
    // after the reset.
    EXPECT_FALSE(band->getParent());
}

TEST_F(Measuring, MovingTheMouseDrawsOnlyTheOverlay)
{
    // The probe is drawn until the view closes, after the test.
    const auto sceneDraws = std::make_shared<std::atomic<int>>(0);
    view.addNode(make<Probe>(Probe::Opaque, [sceneDraws](Draw3dInfo&) { ++*sceneDraws; }));
    const auto measuring = start();
    click(at(0, 0));
    // Draws what the click has changed before the count is taken, so that the count covers only
    // the cursor moves that follow.
    view.frame();
    const int draws = *sceneDraws;
    for (const float x : {0.5f, 1.f, 1.5f, 2.f, 2.5f, 3.f}) {
        moveTo(at(x, 1));
        view.frame();
    }
    // Without a band on screen an unchanged count would prove nothing.
    EXPECT_TRUE(measuring->getRubberBand());
    EXPECT_EQ(*sceneDraws, draws) << "the scene stays as it was grabbed";
}

TEST_F(Measuring, AHeldArrowKeyMovesTheCameraEachTwentiethOfASecond)
{
    start();
    press(Key::Up);
    const Vec3f before = eye();
    // Slightly more than a twentieth of a second, so that the first step is surely due. The next
    // 0.05 brings the total to 0.101, enough for the second step and not for a third.
    clock.advance(0.051);
    const Vec3f once = eye();
    clock.advance(0.05);
    const Vec3f twice = eye();
    release(Key::Up);
    clock.advance(0.2);
    EXPECT_GT(once.y, before.y);
    EXPECT_NEAR(twice.y - once.y, once.y - before.y, 1e-4);
    // Compared exactly: in the 0.2 after the release, time enough for four steps, the camera must
    // not move at all.
    EXPECT_EQ(eye(), twice) << "not after the release";
}

TEST_F(Measuring, GapFillingIsOffMeanwhile)
{
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
    // The effect may stay off although it was asked for, and then there is nothing to switch off.
    if (!view.ogl().getGapFillingPostProcessingEnabled())
        GTEST_SKIP() << "no post-processing here";
    start();
    EXPECT_FALSE(view.ogl().getGapFillingPostProcessingEnabled());
    // Replacing the measuring handler brings the effect back; the test does not enable it again
    // itself.
    view.host->setEventHandler(make<CameraExaminingHandler>());
    EXPECT_TRUE(view.ogl().getGapFillingPostProcessingEnabled());
}

TEST_F(Measuring, BetweenObjectsTheTemporaryLineTellsItsLength)
{
    const auto first = addBall({-1.5, -1, 0}, 0.3), second = addBall({1.5, -1, 4}, 0.3);
    const auto measuring = start(true);
    // The clicks hit the front of the balls, at y = -1 - 0.3 = -1.3, but the measurement runs
    // between their centres.
    click(view.pixelOf({-1.5, -1.3f, 0}));
    click(view.pixelOf({1.5, -1.3f, 4}));
    moveTo(at(0, 0));
    ASSERT_EQ(measurements().size(), 1);
    EXPECT_EQ(measurements()[0]->getMeasuredObjects(), (Yx::ObjectList{first, second}));
    const auto line = measuring->getTempLine();
    ASSERT_TRUE(line);
    // The centres are 3 apart in x and 4 in z, so the distance is 5.
    EXPECT_EQ(line->getDescription(), "5.000m");
}

TEST_F(Measuring, BetweenObjectsTheModelKeepsTheLengthAndTheEndsThatAreShown)
{
    // The figures are kept in the frame of the folder, which is moved here.
    model->getSpecialFolder(Yx::ObjName::Measurements, true)->setDTrafoOut(Mat4d<double>::translation({5, 0, 0}));
    addBall({-1.5, -1, 0}, 0.3), addBall({1.5, -1, 4}, 0.3);
    start(true);
    click(view.pixelOf({-1.5, -1.3f, 0}));
    click(view.pixelOf({1.5, -1.3f, 4}));
    ASSERT_EQ(measurements().size(), 1);
    const auto made = measurements()[0];
    EXPECT_DOUBLE_EQ(made->get(Yx::MeasureObject::Distance), 5);
    // Centres in the frame of the folder: -1.5 - 5 = -6.5 and 1.5 - 5 = -3.5 in x. The shift
    // leaves the distance at 5.
    EXPECT_EQ(made->get(Yx::MeasureObject::LinePolygon), (Yx::Polygon3d{{-6.5, -1, 0}, {-3.5, -1, 4}}));
}

TEST_F(Measuring, BetweenObjectsAPlaneAfterAPointEndsTheMeasurementAtItsFoot)
{
    const auto ball = addBall({0, -1, 2}, 0.3);
    const auto wall = make<Yx::Plane>();
    wall->set(Yx::Plane::Position, {0, 2, 0});
    wall->set(Yx::Plane::Normal, {0, 1, 0});
    add(wall);
    view.frame();
    const auto measuring = start(true);
    click(view.pixelOf({0, -1.3f, 2}));
    click(view.pixelOf({0, 2, 0}));
    const auto made = measurements();
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0]->isObjectToPlane());
    EXPECT_TRUE(made[0]->isFinished());
    // From the centre at y = -1 straight to the plane at y = 2.
    EXPECT_DOUBLE_EQ(made[0]->getOverallDistance(), 3);
    EXPECT_DOUBLE_EQ(made[0]->get(Yx::MeasureObject::Distance), 3);
    // The line ends at z = 2, below the ball's centre along the normal, although the click on the
    // plane was at z = 0.
    EXPECT_EQ(made[0]->get(Yx::MeasureObject::LinePolygon), (Yx::Polygon3d{{0, -1, 2}, {0, 2, 2}})) << "to the foot";
    EXPECT_FALSE(measuring->hasMeasurementBegun()) << "the next click starts anew";
}

TEST_F(Measuring, BetweenObjectsAPlaneOrAPipeEndsTheMeasurementFromOneObject)
{
    const auto ball = addBall({0, -1, 2}, 0.3);
    const auto wall = make<Yx::Plane>();
    wall->setName("Wall");
    wall->set(Yx::Plane::Position, {0, 2, 0});
    wall->set(Yx::Plane::Normal, {0, 1, 0});
    add(wall);
    const auto main = make<Yx::Pipe>();
    main->setName("Main");
    main->set(Yx::Pipe::Position, {-2, -1, -1});
    main->set(Yx::Pipe::Axis, {0, 0, 1});
    main->set(Yx::Pipe::Radius, 0.2);
    main->set(Yx::Pipe::Length, 1);
    add(main);
    view.frame();
    // A plane is hit on the unit square about its position, where its grid lies.
    const struct {
        const char* name;
        Vec3f at;
        SmartPtr<Yx::Object> ended;
    } rows[] = {
        {"on the plane's square", {0.3f, 2, -0.3f}, wall},
        {"on the pipe", {-2, -1.2f, -1}, main},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(true);
        click(view.pixelOf({0, -1.3f, 2}));
        click(view.pixelOf(row.at));
        const auto made = measurements();
        ASSERT_FALSE(made.empty()) << listener->status.utf8();
        EXPECT_EQ(made.back()->getMeasuredObjects(), (Yx::ObjectList{ball, row.ended}));
        EXPECT_TRUE(made.back()->isFinished());
        // The handler is taken off before its measurements are removed, and the next row then
        // starts with none in the model.
        view.host->setEventHandler(nullptr);
        for (const auto& measurement : made)
            measurement->getParent()->rmChild(measurement);
    }
}

TEST_F(Measuring, BetweenObjectsAClickThatAddsNothingSaysWhy)
{
    const auto tank = make<Yx::Pipe>();
    tank->setName("Tank");
    tank->set(Yx::Pipe::Position, {-1.5, -1, 2});
    tank->set(Yx::Pipe::Axis, {0, 0, 1});
    tank->set(Yx::Pipe::Radius, 0.3);
    tank->set(Yx::Pipe::Length, 1);
    add(tank);
    const auto disc = make<Yx::Droplet>();
    disc->setName("Disc");
    disc->set(Yx::Droplet::Position, {1.5, -1, 2});
    disc->set(Yx::Droplet::Normal, {0, -1, 0});
    disc->set(Yx::Droplet::MajorAxis, {0.5, 0, 0});
    disc->set(Yx::Droplet::MinorAxis, {0, 0, 0.5});
    add(disc);
    addBall({-1.5, -1, -2}, 0.3), addBall({1.5, -1, -2}, 0.3);
    view.frame();
    // Aimed at the front of the round bodies, 0.3 before their centres; the disc is flat and is
    // clicked at its position.
    const Vec2i onTank = view.pixelOf({-1.5, -1.3f, 2}), onDisc = view.pixelOf({1.5, -1, 2}),
                onFirstBall = view.pixelOf({-1.5, -1.3f, -2}), onSecondBall = view.pixelOf({1.5, -1.3f, -2});
    const auto measuring = start(true);
    EXPECT_EQ(listener->status, "Measurement: Click a point, a sphere or an origin to start; Escape ends.");
    const struct {
        Vec2i pixel;
        // The rows build on each other, since the text depends on what was picked before. The tank
        // is refused twice for different reasons: as a start, and as an end once two objects are
        // measured.
        std::string told;
    } clicks[] = {
        {onTank, "Measurement: \"Tank\" cannot start a measurement between objects. Click a point, a sphere or an "
                 "origin to start; Escape ends."},
        {{2, 2}, "Measurement: There is no object there. Click a point, a sphere or an origin to start; Escape ends."},
        {onFirstBall, "Measurement: Click the next object, or a plane or a pipe to end; Escape ends."},
        {onDisc, "Measurement: \"Disc\" cannot be measured to. Click the next object, or a plane or a pipe to end; "
                 "Escape ends."},
        {onSecondBall, "Measurement: Click the next point, sphere or origin; Escape ends."},
        {onTank, "Measurement: \"Tank\" can end only a measurement from one object. Click the next point, sphere "
                 "or origin; Escape ends."},
    };
    int beeps = 0;
    for (const auto& [pixel, told] : clicks) {
        click(pixel);
        EXPECT_EQ(listener->status, told);
        // "Measurement: " has 13 characters, so an accepted click is one whose prompt follows at
        // once. A refused click gives its reason first, which moves the prompt further back or
        // words it differently, and it beeps.
        beeps += told.find("Click the next") == 13 ? 0 : 1;
        EXPECT_EQ(listener->beeps, beeps) << told;
    }
    // Of the six clicks only those on the two balls were accepted, and the refused ones in between
    // did not drop the first ball.
    EXPECT_EQ(measuring->getMeasuredObjects().size(), 2u);
}

TEST_F(Measuring, TheWheelZoomsWithoutEndingTheMeasurement)
{
    const auto measuring = start();
    click(at(0, 0));
    const Vec2i before = view.pixelOf({2, 0, 2});
    turnWheel(120);
    // The same place in the world shows at another pixel, so the wheel did reach the camera while
    // the measuring handler was in place.
    EXPECT_NE(view.pixelOf({2, 0, 2}), before);
    EXPECT_EQ(measuring->getMeasuredPoints().size(), 1);
}

class MeasuringInAQuickView : public Measuring {
protected:
    // The role is the only difference from the base fixture; the scene and the listener are the
    // same.
    MeasuringInAQuickView() : Measuring(Yx::ViewerRole::QuickView) {}
};

TEST_F(MeasuringInAQuickView, ClicksAddNothingAndTheCameraStays)
{
    const auto measuring = start();
    // The same click sets a point in the main view.
    click(at(0, 0));
    EXPECT_TRUE(measuring->getMeasuredPoints().empty());
    const Vec3f before = eye();
    press(Key::Up);
    // Long enough for four camera steps in the main view, where a held arrow key moves the camera
    // every 0.05.
    clock.advance(0.2);
    release(Key::Up);
    EXPECT_EQ(eye(), before);
}

} // namespace
} // namespace Yx3d
