#include "QuickViewFixture.h"

#include "points/scan/CompensatedColorizer.h"
#include "points/scan/PtDataAccess.h"
#include "view3d/viewer/DepthBufferGrabber.h"

#include <future>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace Yx3d {
namespace {

/// The program whose panoramas have depth.
class DepthApplication : public Yx::AppInterface {
public:
    String getApplicationName() const override { return "Lattice Studio"; }
};

/// The landmark room's panorama, made with depth.
class CompensatedJob : public QuickViewTest {
protected:
    CompensatedJob() : QuickViewTest(make<DepthApplication>()) {}

    void SetUp() override
    {
        scan = importRoom();
        openQuickView(*scan);
    }

    /// The depth that the panorama leaves straight ahead, from -1 at the near plane to 1 where nothing was drawn.
    float depthAhead(float zNear, float zFar)
    {
        {
            const AllocCamera lock(view->camera());
            view->camera()->setZNear(zNear);
            view->camera()->setZFar(zFar);
        }
        DepthBufferGrabber* grabber = view->ogl().requestDepthBufferGrabberFullScreen(false);
        view->ogl().update(true);
        restingFrame();
        const std::scoped_lock lock(OglViewer::csDepthGrabbers);
        EXPECT_TRUE(grabber->valid);
        const float depth = grabber->depth[size_t(grabber->height / 2) * grabber->width + grabber->width / 2];
        view->ogl().releaseDepthBufferGrabber(grabber);
        return depth;
    }

    SmartPtr<Yx::PtSetObject> scan;
};

TEST_F(CompensatedJob, TheColorizerAsksWhetherToStopBeforeEveryRow)
{
    ASSERT_EQ(scan->load(), Result::Ok);
    const auto grid = scan->getPointSet();
    const Yx::PtDataAccessLock lock(grid->getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
    const auto colorize = [&](const std::function<bool()>& cancel, cv::Mat& colour) {
        cv::Mat distance;
        return Yx::CompensatedColorizer().createCompensatedPanoramaImage(grid, colour, -1, 0, nullptr, cancel,
                                                                         {0, 0, 0}, distance, false, true);
    };

    std::atomic<int> asked = 0;
    cv::Mat colour;
    ASSERT_EQ(colorize([&] { return ++asked, false; }, colour), Result::Ok);
    // A turn of one degree a column, half a turn high.
    ASSERT_EQ(colour.rows, 180);
    EXPECT_GE(asked, colour.rows);

    // Called off a little way into the image, it makes none.
    asked = 0;
    cv::Mat cancelled;
    EXPECT_EQ(colorize([&] { return ++asked > 20; }, cancelled), Result::Cancelled);
    EXPECT_TRUE(cancelled.empty());
}

TEST_F(CompensatedJob, DepthIsZeroAtTheNearDistanceAndJustBelowOneBeyondTheFar)
{
    ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    Yx::SyncAll();
    ASSERT_TRUE(sphere->isDepthEnabled());
    // Straight at a grey wall, 4 from the scanner.
    look(90, 0);

    EXPECT_NEAR(depthAhead(4, 100), -1, 1e-5);
    // The wall ahead lies a hair nearer than 4, seen through the middle of a pixel, so these are beyond the far plane.
    for (const float zFar : {3.99f, 3.0f}) {
        const float depth = depthAhead(0.5f, zFar);
        EXPECT_LT(depth, 1.0f) << zFar;
        EXPECT_NEAR(depth, 2 * 0.9999999 - 1, 2.5e-7) << std::setprecision(9) << depth;
    }
    // Between the two: 10 · (4 − 1) / (4 · (10 − 1)) of the window's depth range.
    EXPECT_NEAR(depthAhead(1, 10), 2 * (30.0 / 36) - 1, 1e-4);
}

TEST(PanoramaRowCopy, RunsOnThreadsJustBelowTheProgramsPriority)
{
    const int program = getpriority(PRIO_PROCESS, id_t(getpid()));
    std::mutex mutex;
    std::set<int> seen;
    _3SkySphere::parallelFor(
        0, 256,
        [&](int, int) {
            const std::scoped_lock lock(mutex);
            seen.insert(getpriority(PRIO_PROCESS, id_t(gettid())));
        },
        0);
    // As the visibility kernels' workers, which are the same threads; the lowest niceness of all would starve them.
    EXPECT_THAT(seen, testing::ElementsAre(std::min(program + 2, 19)));
}

/// Tells when the thread that holds it waits for another one.
class WaitWatch : public Yx::BlockingWait::Holding {
public:
    void giveUp() override { mark(m_waiting); }
    void takeBack() override {}
    void markReturned() { mark(m_returned); }

    /// Until the thread waits or has returned; true for the first.
    bool waitsBeforeItReturns()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting || m_returned; });
        return m_waiting && !m_returned;
    }

private:
    void mark(bool& flag)
    {
        {
            const std::scoped_lock lock(m_mutex);
            flag = true;
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false, m_returned = false;
};

TEST_F(CompensatedJob, AnUpdateThatWaitsWaitsForTheRunningJobAndThenRunsItsOwn)
{
    WaitWatch watch;
    std::future<Result> waiting;
    {
        // The first job waits for the points meanwhile.
        Yx::PtDataAccessLock points(scan->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                    Yx::PtDataAccessLock::Mode::Write);
        ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        waiting = std::async(std::launch::async, [&] {
            Yx::BlockingWait::setHolding(&watch);
            const Result result = sphere->updateSkySphere(view->getViewSettings(), true);
            Yx::BlockingWait::setHolding(nullptr);
            watch.markReturned();
            return result;
        });
        EXPECT_TRUE(watch.waitsBeforeItReturns());
    }
    EXPECT_EQ(waiting.get(), Result::Ok);
    EXPECT_TRUE(isNear(colorToward(restingFrame(), LandmarkRoom::Landmarks[0].direction()), {255, 0, 0}));
    EXPECT_TRUE(sphere->isReadyForPicking());

    // Once the images are ready, only an update that waits makes them again.
    EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Busy);
    EXPECT_TRUE(sphere->isReadyForPicking());
    {
        Yx::PtDataAccessLock points(scan->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                    Yx::PtDataAccessLock::Mode::Write);
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), true), Result::Ok);
        EXPECT_EQ(sphere->getImageState(), _3SkySphere::Pending);
    }
    Yx::SyncAll();
    EXPECT_TRUE(sphere->isReadyForPicking());
}

} // namespace
} // namespace Yx3d
