/*
 * Checks the panorama sphere of a quick view by its return codes, its image state and the pixels
 * it draws. Most tests put a scan in the model, open a view on it through the fixture and call
 * `updateSkySphere`, which answers before the image is there, since a job makes it. `SyncAll`,
 * alone or inside `restingFrame`, must therefore come before a check of the finished image or of
 * nodes that follow a change in the model. Some tests hold a lock on the points or the scene to
 * keep the other side waiting at a known place. The last two tests call the sphere's static image
 * functions on small matrices and need no view.
 */
#include "QuickViewFixture.h"

#include "model/Shapes.h"
#include "points/PointSource.h"
#include "points/scan/PtDataAccess.h"
#include "storage/ModelStorage.h"
#include "support/Patience.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/scene/visitors/VisitorAdapters.h"

#include <opencv2/core.hpp>
#include <thread>

namespace Yx3d {
namespace {

using Panorama = QuickViewTest;

/// The room, whose first reads fail as the source says.
class FailingRoom : public LandmarkRoom {
public:
    // Selects the exception that `read` throws: `std::bad_alloc` or `PointDataError`.
    enum Failure { OutOfMemory, BrokenFile };

    // With `failures` at 2, the first two reads see 2 and 1 and throw; the third sees 0 and
    // delivers the room.
    FailingRoom(int failures, Failure failure) : m_failures(failures), m_failure(failure) {}

    void read(const Sink& sink) const override
    {
        if (m_failures-- > 0) {
            if (m_failure == OutOfMemory)
                throw std::bad_alloc();
            throw Yx::PointDataError("the room is broken");
        }
        LandmarkRoom::read(sink);
    }

private:
    // Mutable because `read` is const yet counts down, and atomic so that reads from different
    // threads each take their own count.
    mutable std::atomic<int> m_failures;
    const Failure m_failure;
};

// Gives a scan that is neither loaded nor part of the model; callers add it, and load it where
// they need its points.
SmartPtr<Yx::PtSetObject> scanOf(std::shared_ptr<const Yx::ScanSource> source, const String& name)
{
    const auto scan = make<Yx::PtSetObject>();
    scan->setName(name);
    scan->setPointSet(make<Yx::ScanDataXYZ>(std::move(source)));
    return scan;
}

TEST_F(Panorama, ShowsEachLandmarkOfAScanFileInItsDirection)
{
    const auto scan = importRoom();
    // Without points in memory the sphere has to load them itself, which the check after the
    // update relies on.
    scan->unload();
    ASSERT_FALSE(scan->isLoaded());
    openQuickView(*scan);
    EXPECT_FALSE(sphere->isReadyForPicking());

    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    // A file has no preview, so the points were loaded on the spot.
    EXPECT_TRUE(scan->isLoaded());
    // Waits for the job, so the checks for readiness and for the hidden spinner must come after
    // it.
    const Yx::Frame shown = restingFrame();
    save(shown, "panorama-file.png");
    EXPECT_TRUE(sphere->isReadyForPicking());
    EXPECT_FALSE(sphere->getSpinner()->getVisibleFlg());
    for (const Landmark& landmark : LandmarkRoom::Landmarks) {
        // Leaves out the yellow patch at azimuth 180: it lies behind a camera that looks along +x,
        // and `colorToward` would report it as out of view.
        if (landmark.elevation > -25) {
            EXPECT_TRUE(isNear(colorToward(shown, landmark.direction()), landmark.color))
                << landmark.azimuth << " " << landmark.elevation;
        }
    }
    // Azimuth 10, elevation 10 is more than 5° from the centre of each patch, the nearest being
    // the blue one about 11° away, so the bare wall must show between them.
    EXPECT_TRUE(isNear(colorToward(shown, Landmark{10, 10, {}}.direction()), LandmarkRoom::Wall));

    // Turns the camera to the yellow patch, which the loop above had to skip.
    look(180, -30);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), LandmarkRoom::Landmarks[4].direction()), {255, 255, 0}));

    // Once it is ready only a caller who waits has it made again.
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Busy);
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), true), Result::Ok);
    Yx::SyncAll();
    EXPECT_TRUE(sphere->isReadyForPicking());
}

TEST_F(Panorama, ShowsTheWallWhereTheLastColumnMeetsTheFirst)
{
    // With column 0 straight along +x, the panorama's pixels there look along the edge of the last column, where the
    // rounding of the fitted angles may leave a sliver of the turn that no column reaches.
    for (const bool anticlockwise : {false, true}) {
        // Column 359 then looks along azimuth 1 when the columns turn clockwise and 359 when
        // anticlockwise, so the seam is approached from either side.
        const auto scan =
            importRoom({360, 120}, LandmarkRoom::Wall, {.anticlockwise = anticlockwise, .firstColumnAhead = true});
        openQuickView(*scan);
        ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        // Below the landmarks, across the seam at +x.
        look(0, -12);
        const Yx::Frame shown = restingFrame();
        // Both passes save under the same name, so the picture of the anticlockwise room is the
        // one that stays.
        save(shown, "panorama-seam.png");
        std::vector<int> notWall;
        for (int x = 0; x < shown.size.x; ++x) {
            // A tolerance of 3 instead of the usual 40 also catches a gap that is partly blended
            // with the wall. The columns are collected so that a failure prints where the gap
            // lies.
            if (!isNear(shown.at(x, shown.size.y / 2), LandmarkRoom::Wall, 3))
                notWall.push_back(x);
        }
        EXPECT_THAT(notWall, testing::IsEmpty()) << anticlockwise;
        // The next pass replaces the surface, the view and the sphere, so this view is taken down
        // first.
        closeQuickView();
    }
}

TEST_F(Panorama, ShowsASiteScansPreviewAtOnceAndItsPanoramaOnceItIsLoaded)
{
    Yx::importSampleSite(*context, {.points = 200'000, .stations = 1}, {.octree = Yx::OctreeKind::None});
    const auto scan = model->collect<Yx::PtSetObject>().front();
    // The import may leave the points loaded; the preview only has a part to play while they are
    // not.
    scan->unload();
    ASSERT_FALSE(scan->isLoaded());
    std::vector<Yx::Message> actions;
    // Requests to load reach the scan as changes of its action attribute, so an observer there
    // sees what the sphere asks for.
    struct Listener : Yx::Observer {
        std::vector<Yx::Message>* actions;
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            actions->push_back(change.action);
            return Yx::ExecReturn::Done;
        }
    };
    const auto listener = make<Listener>();
    listener->actions = &actions;
    scan->attr(Yx::Object::ActionAttr).addObserver(listener);

    openQuickView(*scan, {400, 300});
    look(30, -10);
    // The answer is Ok although no points are there yet: the preview is enough to begin with.
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    // The host is asked to load the points; meanwhile the preview shows, with the spinner.
    EXPECT_FALSE(scan->isLoaded());
    EXPECT_THAT(actions, testing::Contains(Yx::Message::LoadInBackground));
    EXPECT_EQ(sphere->getImageState(), _3SkySphere::Pending);
    EXPECT_FALSE(sphere->isReadyForPicking());
    EXPECT_TRUE(sphere->getSpinner()->getVisibleFlg());
    // A view with a turning spinner never rests.
    sphere->getSpinner()->setVisible(false);
    // Taken before the points are loaded, as the second update replaces the preview with the full
    // image.
    const Yx::Frame preview = restingFrame();
    save(preview, "panorama-site-preview.png");

    // The test loads the points itself, in the host's place. The state is still Pending, so the
    // next update is accepted even without waiting.
    ASSERT_EQ(scan->load(), Result::Ok);
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    const Yx::Frame full = restingFrame();
    save(full, "panorama-site-full.png");
    EXPECT_TRUE(sphere->isReadyForPicking());

    // The preview is coarser, but shows the same things in the same places.
    size_t far = 0, lit = 0;
    for (size_t i = 0; i < full.pixels.size(); ++i) {
        const Rgba8 a = preview.pixels[i], b = full.pixels[i];
        // Adds one for each pixel whose three channel differences sum to more than 120: 50 + 40 +
        // 31 counts, 40 + 40 + 40 does not. The channels are promoted to int, so the subtraction
        // can't wrap.
        far += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 120;
        lit += !isBlack(b);
    }
    // Two black pictures would agree perfectly, so more than half of the full image must be lit
    // before the comparison means anything. At 400 × 300 that is over 60,000 pixels lit and fewer
    // than 15,000 that differ.
    EXPECT_GT(lit, full.pixels.size() / 2);
    EXPECT_LT(far, full.pixels.size() / 8);
}

TEST_F(Panorama, IsBusyWhileItsJobRunsAndShowsNothingOnceTheNodeLeaves)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    {
        // The job waits for the points meanwhile.
        Yx::PtDataAccessLock points(scan->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                    Yx::PtDataAccessLock::Mode::Write);
        // This call starts the job, which the write lock then holds up; the second call finds it
        // under way and is turned away as Busy.
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Busy);
        EXPECT_FALSE(sphere->isReadyForPicking());
        EXPECT_TRUE(sphere->getSpinner()->getVisibleFlg());
        // Has to be sent while the lock still holds the job, or the job could finish before the
        // node leaves.
        sphere->send(Yx::Message::Leaving);
    }
    // Comes after the block, since the job needs the lock released to go on; waiting for it inside
    // would last until it gave up.
    const Yx::Frame shown = restingFrame();
    // Ready here says that the job has ended, not that an image is drawn: the pixel below stays
    // black.
    EXPECT_EQ(sphere->getImageState(), _3SkySphere::Ready);
    EXPECT_FALSE(sphere->getSpinner()->getVisibleFlg());
    EXPECT_TRUE(isBlack(colorToward(shown, LandmarkRoom::Landmarks[0].direction())));
}

TEST_F(Panorama, MakesNoImageFromPointsThatStayLocked)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    {
        Yx::PtDataAccessLock points(scan->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                    Yx::PtDataAccessLock::Mode::Write);
        // Taken before the update, because the job's wait begins somewhere inside or after that
        // call. Started later, the measured time could fall short of the timeout without a fault
        // in the lock.
        const auto start = std::chrono::steady_clock::now();
        // Ok only says that the job was started; that it fails shows later, in the image state.
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        // Until the job has given up, once the lock's while has passed.
        Yx::SyncAll();
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        // Not before the lock's while; after it, as soon as a loaded machine lets the job go on.
        EXPECT_GE(waited.count(), Yx::PtDataAccessLock::TimeoutSeconds);
        EXPECT_LT(waited.count(), Yx::PtDataAccessLock::TimeoutSeconds + Yx::Patience.count());
    }
    // Giving up leaves the state at Pending rather than NoImage, so the same call may simply be
    // repeated.
    EXPECT_EQ(sphere->getImageState(), _3SkySphere::Pending);
    EXPECT_TRUE(isBlack(colorToward(restingFrame(), LandmarkRoom::Landmarks[0].direction())));

    // With the lock gone the repeated call succeeds, which shows that the failed job left nothing
    // behind that blocks a new one.
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), LandmarkRoom::Landmarks[0].direction()), {255, 0, 0}));
    EXPECT_TRUE(sphere->isReadyForPicking());
}

TEST_F(Panorama, LoadsAScanWithoutPreviewAndUnloadsOthersWhileMemoryRunsOut)
{
    // `failures` is how many reads run out of memory; `othersLoaded` tells which of the two
    // neighbours keep their points, in the order they were added.
    struct Case {
        int failures;
        Result result;
        std::vector<bool> othersLoaded;
        size_t logged;
    };
    // Each failed read costs one neighbour its points, the first one first, and is followed by
    // another read. One failure unloads First and the second read succeeds. Three failures use up
    // both neighbours, the third read fails with nothing left to unload, and the error is answered
    // and logged once.
    for (const Case& c : {Case{0, Result::Ok, {true, true}, 0},
                          {1, Result::Ok, {false, true}, 0},
                          {2, Result::Ok, {false, false}, 0},
                          {3, Result::OutOfMemory, {false, false}, 1}}) {
        // A folder for each case lets `remove` below take all three scans away, so that no loaded
        // scan of an earlier case is there to be unloaded in a later one.
        const auto folder = add(make<Yx::PtSetFolder>());
        std::vector<SmartPtr<Yx::PtSetObject>> others;
        for (const char* name : {"First", "Second"}) {
            others.push_back(add(scanOf(std::make_shared<LandmarkRoom>(Vec2i{36, 12}), name), folder.get()));
            // The neighbours must hold points, or there would be nothing to give up.
            ASSERT_EQ(others.back()->load(), Result::Ok);
        }
        // The count in the name keeps the log search to this case's own message.
        const String name = String("Failing ") << c.failures;
        const auto scan =
            add(scanOf(std::make_shared<FailingRoom>(c.failures, FailingRoom::OutOfMemory), name), folder.get());
        openQuickView(*scan);
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), c.result) << c.failures;
        EXPECT_EQ(scan->isLoaded(), c.result == Result::Ok);
        EXPECT_EQ(others[0]->isLoaded(), c.othersLoaded[0]) << c.failures;
        EXPECT_EQ(others[1]->isLoaded(), c.othersLoaded[1]) << c.failures;
        EXPECT_EQ(countLogged("Out of Memory: Failed to load scan " + name), c.logged);
        // No `SyncAll` has run since the update, so an accepted request still reads Pending, while
        // a failed load has already settled on NoImage.
        EXPECT_EQ(sphere->getImageState(), c.result == Result::Ok ? _3SkySphere::Pending : _3SkySphere::NoImage);
        closeQuickView();
        folder->remove();
        model->clearExceptions();
    }
}

TEST_F(Panorama, AnswersOtherFailuresAsTheyCame)
{
    // The room fails only once, so a second read would succeed. The StreamError therefore also
    // shows that this failure, unlike lack of memory, isn't answered by trying again.
    const auto broken = add(scanOf(std::make_shared<FailingRoom>(1, FailingRoom::BrokenFile), "Broken"));
    openQuickView(*broken);
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::StreamError);
    EXPECT_FALSE(sphere->getSpinner()->getVisibleFlg());
    model->clearExceptions();

    // `create` gives back the node together with a result, and a null scan is answered by the
    // result.
    EXPECT_EQ(_3SkySphere::create(nullptr, {}, 1).second, Result::NoScan);
    // This sphere is created for a valid scan but never added to a scene, so it has no view to
    // work for.
    const auto [outside, created] = _3SkySphere::create(broken, {}, 1);
    EXPECT_EQ(created, Result::Ok);
    EXPECT_EQ(outside->updateSkySphere({}, false), Result::NoView);
}

TEST_F(Panorama, MirrorsNewObjectsOfTheScanAndStandsForItInTheScene)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    const auto ball = make<Yx::Sphere>();
    ball->setName("Ball");
    // Added after the view was opened, so the node has to come from the sphere following the
    // scan's changes, which `SyncAll` waits for.
    add(ball, scan.get());
    Yx::SyncAll();
    {
        // Held for as long as the sphere's children are searched, and released at the end of the
        // block, before the traversal.
        const Yx::AllocMain lock;
        EXPECT_NE(sphere->lookupMatchToChildRef(ball), _3Object::NoMatch);
    }

    struct Recorder : Yx::ObjectVisitor {
        // The comma stores the name first and then yields Continue, so the walk goes on to the
        // next node.
        int visit(Yx::Object* object) override { return names.push_back(object->getName()), Visit::Continue; }
        std::vector<String> names;
    };
    Recorder recorder;
    // Turns the walk over scene nodes into visits of the model objects they stand for, which is
    // how the recorder gets names of the scan and the ball.
    CorrespondingObjectVisitorAdapter adapter(recorder, Walk::PreOrder, true, false);
    view->scene().traverseVisitor(adapter, Walk::PreAndDone);
    // A superset is enough, as other nodes of the scene may stand for objects too.
    EXPECT_THAT(recorder.names, testing::IsSupersetOf({scan->getName(), String("Ball")}));
}

/// Counts the exports that found objects to write, and writes none.
struct ExportAskingApp : Yx::AppInterface {
    // Leaves both strings as they came and returns 1; the comma makes the count go up first.
    int getObjectExportTarget(String&, String&) override { return ++asked, 1; }
    int asked = 0;
};

// Passes its own application to the fixture, which is what makes the `static_cast` of `app` in the
// test below valid.
class PanoramaOfAScanWithObjects : public QuickViewTest {
protected:
    PanoramaOfAScanWithObjects() : QuickViewTest(make<ExportAskingApp>()) {}
};

TEST_F(PanoramaOfAScanWithObjects, ShowsThemAndExportsThemEachTimeItOpens)
{
    const auto scan = importRoom();
    // Ahead of the scanner, before the red patch at +x.
    const auto ball = make<Yx::Sphere>();
    // Seen from the origin, a radius of 0.5 at a distance of 2 covers about 14.5° to each side, so
    // it hides the whole 5° red patch on the wall 4 away.
    ball->set(Yx::Sphere::Position, {2, 0, 0});
    ball->set(Yx::Sphere::Radius, 0.5);
    // The objects are there before the view opens, so the sphere must pick up existing children
    // and not only newly added ones.
    add(ball, scan.get());
    const auto plane = add(make<Yx::Plane>(), scan.get());
    const Vec3f ahead{1, 0, 0};

    // The second round shows that closing a view leaves the scan's objects fit to be shown and
    // exported again.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        openQuickView(*scan);
        sphere->updateSkySphere(view->getViewSettings(), true);
        const Yx::Frame shown = restingFrame();
        {
            const Yx::AllocMain lock;
            EXPECT_NE(sphere->lookupMatchToChildRef(ball), _3Object::NoMatch);
            EXPECT_NE(sphere->lookupMatchToChildRef(plane), _3Object::NoMatch);
            // The lookup above would also succeed with two nodes for the ball, so the children
            // that stand for it are counted.
            EXPECT_EQ(std::ranges::count_if(sphere->getChildren(),
                                            [&](const auto& child) {
                                                const auto node = dynamicCast<_3Object>(child);
                                                return node && node->getCorrespondingYXObject() == ball;
                                            }),
                      1)
                << "the ball is built once";
        }
        EXPECT_FALSE(isNear(colorToward(shown, ahead), LandmarkRoom::Landmarks[0].color))
            << "the red patch behind the ball shows";
        auto& exports = static_cast<ExportAskingApp&>(*app);
        // The counter runs on over both openings, so only its growth is compared.
        const int before = exports.asked;
        _3ExportHelper::exportObjects(&view->scene());
        EXPECT_EQ(exports.asked, before + 1) << "the view has no objects to export";
        closeQuickView();
    }
}

TEST_F(Panorama, DropsTheNodeOfAnObjectThatLeavesTheScan)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    const auto ball = make<Yx::Sphere>(), kept = make<Yx::Sphere>();
    add(ball, scan.get());
    add(kept, scan.get());
    // Lets the node of the ball come into being first; otherwise the removal would have nothing to
    // drop.
    Yx::SyncAll();
    scan->rmChild(ball.get());
    Yx::SyncAll();
    const Yx::AllocMain lock;
    EXPECT_EQ(sphere->lookupMatchToChildRef(ball), _3Object::NoMatch);
    EXPECT_NE(sphere->lookupMatchToChildRef(kept), _3Object::NoMatch);
    // The spinner is a child of the sphere without being an object of the scan, so clearing away
    // nodes must pass it by.
    EXPECT_TRUE(std::ranges::any_of(sphere->getChildren(), [&](const auto& child) {
        return child == sphere->getSpinner();
    })) << "the spinner stays";
}

TEST_F(Panorama, BuildsNoNodeForAnObjectThatLeftTheScanWhileItWaitedForTheView)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    // Brings the view to rest, so that drawing still under way doesn't disturb the flag watched
    // below.
    restingFrame();
    const auto ball = make<Yx::Sphere>();
    std::atomic<bool> added = false;
    // Declared outside the block because it is joined after the scene lock is released. Joined
    // under the lock, it would wait for a thread that waits for the view.
    std::thread adding;
    {
        // The view is busy meanwhile, and the thread that adds the ball waits for it.
        const AllocScene busy(&view->ogl(), AllocScene::getReadContext());
        // The flag is taken as the sign that the other thread is waiting, so it must be off
        // beforehand. This assertion may leave the test, as no thread runs yet.
        ASSERT_FALSE(view->ogl().isIdleDrawDisabled());
        adding = std::thread([&] {
            scan->addChild(ball);
            added = true;
        });
        // Ends when the thread waits for the view, or when it got through without waiting; without
        // the second condition the latter case would loop forever.
        while (!view->ogl().isIdleDrawDisabled() && !added)
            std::this_thread::yield();
        // Else the ball is removed after the fact, and the race that this is about is not run.
        EXPECT_FALSE(added) << "the ball was added without waiting for the view";
        // The ball leaves the scan while the adding thread is still held up. The check before it
        // is an EXPECT because leaving here would destroy a joinable thread, which ends the
        // program.
        ball->remove();
    }
    // Joined before `SyncAll`, so that whatever the thread has set off is there to be waited for.
    adding.join();
    Yx::SyncAll();
    const Yx::AllocMain lock;
    EXPECT_EQ(sphere->lookupMatchToChildRef(ball), _3Object::NoMatch);
}

TEST_F(Panorama, FollowsTheApplicationsDistanceRange)
{
    const auto scan = importRoom();
    openQuickView(*scan);
    // A real change of value, which the view takes over together with a description of its own.
    app->set(Yx::AppInterface::DistanceRangeNear, 2.0);
    Yx::SyncAll();
    EXPECT_EQ(view->getViewSettings().distanceRangeNear, 2.0);
    EXPECT_EQ(view->getViewSettingsDescription(), "Change distance range");

    // Sets the same settings under another description, which serves as a marker: it would be
    // overwritten if the view applied the range again.
    view->setViewSettings(view->getViewSettings(), "by hand");
    // Notifies without changing the value, and the marker must survive that.
    app->attr(Yx::AppInterface::DistanceRangeFar).touch();
    Yx::SyncAll();
    EXPECT_EQ(view->getViewSettingsDescription(), "by hand");
}

TEST_F(Panorama, WritesTheScansObjectsBesideItsFileAndNeverIntoIt)
{
    const auto scan = importRoom();
    const auto ball = make<Yx::Sphere>();
    ball->setName("Ball");
    add(ball, scan.get());
    const std::filesystem::path source(scan->get(Yx::PtSetObject::SourceFile).utf8());
    // Measured before saving, to be compared afterwards as proof that the scan's file didn't grow
    // or shrink.
    const auto sourceBytes = std::filesystem::file_size(source);
    scan->request(Yx::Message::SaveObjects);
    ASSERT_TRUE(std::filesystem::exists(scan->getObjectsFile()));
    EXPECT_EQ(scan->getObjectsFile().parent_path(), source.parent_path());
    EXPECT_EQ(std::filesystem::file_size(source), sourceBytes);

    // A separate model for reading back, so that the ball found there can only come from the saved
    // file and not from the scan it was added to.
    const auto saved = Yx::Models::the()->newContext();
    {
        // `load` is given no model, so this scope directs it to the new one; it ends before that
        // model is removed.
        const Yx::CurrentModelScope current(saved);
        ASSERT_EQ(Yx::ModelStorage().load(scan->getObjectsFile()), Result::Ok);
        const auto balls = saved->root()->collect<Yx::Sphere>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls.front()->getName(), "Ball");
    }
    Yx::Models::the()->rmContext(saved->getId());

    Yx::importSampleSite(*context, {.points = 2'000, .stations = 1}, {.octree = Yx::OctreeKind::None});
    // The room's scan is still in the model and comes first, hence `back` for the station.
    const auto station = model->collect<Yx::PtSetObject>().back();
    ASSERT_TRUE(station->isVelmoScan());
    station->request(Yx::Message::SaveObjects);
    // Exactly one exception, so saving the room's objects above raised none.
    EXPECT_EQ(model->getNumExceptions(), 1u);
    EXPECT_EQ(model->getExceptions().front().getCode(), Result::Missing);
    model->clearExceptions();
}

// The compensated image

TEST(CompensatedImages, FillAMissingDistanceFromItsNearestNeighboursAsTheyCame)
{
    // Zero stands for a missing distance. Indices are row first, then column.
    cv::Mat distance(6, 8, CV_32FC1, cv::Scalar(0.0f));
    distance.at<float>(0, 0) = 5;
    distance.at<float>(2, 2) = 3;
    distance.at<float>(0, 1) = 4;
    _3SkySphere::fillInvalidDistancesWithNeighborDistances(distance);
    // A measured distance stays as it is, even with the smaller 3 inside its window.
    EXPECT_EQ(distance.at<float>(0, 0), 5);
    EXPECT_EQ(distance.at<float>(1, 1), 3); // the smallest of the three
    EXPECT_EQ(distance.at<float>(0, 3), 3); // (2, 2) lies two away
    EXPECT_EQ(distance.at<float>(4, 4), 3); // at the corner of its window
    // Its window spans rows 0 to 2 and columns 3 to 7 and holds no measured value. Filling in
    // place would have put a 3 at (0, 3) and passed it on.
    EXPECT_EQ(distance.at<float>(0, 5), 0); // a filled pixel does not feed another
    EXPECT_EQ(distance.at<float>(5, 7), 0);
}

TEST(CompensatedImages, AreCutToTheTexturesWidthInProportion)
{
    cv::Mat colour(7, 10000, CV_8UC3, cv::Scalar(10, 20, 30)), distance(7, 10000, CV_32FC1, cv::Scalar(2.0f));
    _3SkySphere::fitToTextureSize(colour, &distance, 4096);
    EXPECT_EQ(colour.cols, 4096);
    EXPECT_EQ(colour.rows, 2); // 7 × 0.4096, cut off
    EXPECT_EQ(distance.size, colour.size);
    // A single colour stays the same however pixels are averaged, so this checks that the cut
    // image is filled up to its last row.
    EXPECT_EQ(colour.at<cv::Vec3b>(1, 100), cv::Vec3b(10, 20, 30));

    // A width exactly at the limit isn't cut, and the distance image may be null. The pixels are
    // left unset because only the size is looked at.
    cv::Mat narrow(50, 4096, CV_8UC3);
    _3SkySphere::fitToTextureSize(narrow, nullptr, 4096);
    EXPECT_EQ(narrow.cols, 4096);
    EXPECT_EQ(narrow.rows, 50);
}

} // namespace
} // namespace Yx3d
