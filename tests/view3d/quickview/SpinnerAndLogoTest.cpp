#include "QuickViewFixture.h"

#include "model/Timer.h"

namespace Yx3d {
namespace {

using SpinnerAndLogo = QuickViewTest;

TEST(Spinner, TurnsAQuarterClockwiseEverySecond)
{
    const double start = 1000;
    const float first = _3Spinner::angleAt(start);
    // Turns are left out, so the angles count modulo one.
    EXPECT_NEAR(std::remainder(_3Spinner::angleAt(start + 1) - first, 2 * std::numbers::pi), -std::numbers::pi / 2,
                1e-4);
    EXPECT_NEAR(std::remainder(_3Spinner::angleAt(start + 4) - first, 2 * std::numbers::pi), 0, 1e-4);
    // Counted from the start, a float keeps its milliseconds for days.
    EXPECT_NEAR(
        std::remainder(_3Spinner::angleAt(start + 86400.001) - _3Spinner::angleAt(start + 86400), 2 * std::numbers::pi),
        -0.00157, 2e-4);
}

TEST_F(SpinnerAndLogo, TheSpinnerTurnsInTheLowerRightCornerAndKeepsTheViewDrawing)
{
    const Yx::ManualClock clock;
    // A scan that stays unloaded: the preview would show, but files have none.
    const auto scan = importRoom();
    openQuickView(*scan, {800, 600});
    sphere->getSpinner()->setVisible(true);
    view->ogl().update(true);

    // Nobody asks for frames, yet they come.
    const uint64_t first = view->ogl().getFrameCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (view->ogl().getFrameCount() < first + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(view->ogl().getFrameCount(), first + 5);

    const Yx::Frame shown = surface->getFrame();
    save(shown, "spinner.png");
    Rect ring{shown.size.x, shown.size.y, 0, 0};
    for (int y = 0; y < shown.size.y; ++y) {
        for (int x = 0; x < shown.size.x; ++x) {
            if (shown.at(x, y).r > 120) {
                ring = {std::min(ring.left, x), std::min(ring.top, y), std::max(ring.right, x + 1),
                        std::max(ring.bottom, y + 1)};
            }
        }
    }
    // Its middle lies at (725, 75) from the lower left; the ring fills about two thirds of its 75 pixels.
    EXPECT_NEAR((ring.left + ring.right) / 2.0, 725, 3);
    EXPECT_NEAR(600 - (ring.top + ring.bottom) / 2.0, 75, 3);
    EXPECT_NEAR(ring.width(), 75 * 0.92, 6);

    sphere->getSpinner()->setVisible(false);
    EXPECT_TRUE(view->waitUntilRefined());
}

TEST_F(SpinnerAndLogo, TheLogoCoversTheNadirAsWideAsTheScannerFamilyAsks)
{
    // The emblem's ring lies between 0.8 and 0.9 of its half edge from the middle.
    const auto ringAt = [&](double degreesFromNadir) {
        look(0, -89.9);
        const Yx::Frame frame = restingFrame();
        save(frame, "logo-" + std::to_string(int(degreesFromNadir)) + ".png");
        const Rgba8 shown = colorToward(frame, Landmark{0, -90 + degreesFromNadir, {}}.direction());
        return shown.r > 180 && shown.g > 180 && shown.b > 180;
    };

    const auto file = importRoom();
    openQuickView(*file);
    save(restingFrame(), "logo-file.png");
    EXPECT_TRUE(ringAt(22));
    EXPECT_FALSE(ringAt(25.5));
    closeQuickView();

    Yx::importSampleSite(*context, {.points = 20'000, .stations = 1}, {.octree = Yx::OctreeKind::None});
    const auto site = model->collect<Yx::PtSetObject>().back();
    ASSERT_TRUE(site->isVelmoScan());
    openQuickView(*site);
    EXPECT_FALSE(ringAt(22));
    EXPECT_TRUE(ringAt(25.5));
}

} // namespace
} // namespace Yx3d
