// Scans that overlap, found in one joint pass in which each hides from the next what lies behind its samples.

#include "CloudTest.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

/// What a resting view shows.
struct Shown {
    std::vector<Rgba8> pixels;
    int64_t samples = 0;
};

/// Of all pixels.
double shareOfDifferentPixels(const Shown& a, const Shown& b)
{
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    size_t different = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
        different += a.pixels[i] != b.pixels[i];
    return double(different) / double(a.pixels.size());
}

class SeparateScans : public CloudTest {
protected:
    using CloudTest::CloudTest;

    Shown show(bool sharedDepthTest)
    {
        display().setEnableSharedDepthTest(sharedDepthTest);
        redraw();
        Shown shown{view.frame().pixels};
        const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
        shown.samples = view.ogl().getDraw3dInfo()->getCurStat().drawnPoints;
        return shown;
    }
};

TEST_F(SeparateScans, OneNearerToTheEyeHidesWhatLiesBehindItsSamplesFromTheNext)
{
    // The near wall's scan stands 2 m from the eye, the far wall's 4 m.
    addScan(wall({0, 2, 0}, 1, Red), CloudForm::Lists, Mat4d<double>::translation({0, -2, 0}));
    addScan(wall({0, 1, 0}, 3, Green), CloudForm::Lists);
    const Shown apart = show(false), shared = show(true);
    EXPECT_EQ(apart.pixels, shared.pixels);

    // What the near wall covers is the far wall's share that the test leaves out, less a rim of a few pixels: as wide
    // as a point's spread, and as the blocks in which large nodes are tested, around the wall and along the edges of
    // the parts of the screen that the tasks take, for a task sees only its own part. Here that rim is about two thirds
    // of it.
    const auto nearWall = double(std::ranges::count(shared.pixels, Rgba8{Red.r, Red.g, Red.b, 255}));
    ASSERT_GT(nearWall, 2000);
    const auto left = double(apart.samples - shared.samples);
    EXPECT_GT(left, 0.25 * nearWall);
    EXPECT_LT(left, nearWall);
}

/// The sample site from eight stations, each scan in its own octree, seen from inside.
class OverlappingScans : public SeparateScans {
protected:
    // Where two samples of one depth compete, either may win.
    static constexpr double Ties = 0.0001;

    OverlappingScans() : SeparateScans({1001, 701})
    {
        site = importSampleSite(*context, {.points = 3'000'000, .stations = 8, .origin = {}},
                                {.octree = Yx::OctreeKind::ChunkedPoints, .projectCloud = false, .progress = {}});
        view.lookAt({6.5, -4.5, 1.7}, {-2, 2, 1});
    }

    SmartPtr<Yx::PtSetFolder> site;
};

TEST_F(OverlappingScans, HideWhatLiesBehindEachOtherAndLeaveThePictureAsItWas)
{
    ASSERT_EQ(display().getDataBaseListSize(), 8u);
    const Shown apart = show(false), shared = show(true);
    EXPECT_LT(shareOfDifferentPixels(apart, shared), Ties);
    EXPECT_LT(shared.samples, apart.samples);
    EXPECT_GT(shared.samples, 500'000);

    // How far the test widens a node depends on the size of a point; other sizes than the default do not shift the
    // lists by half a pixel either.
    for (const float size : {1.0f, 3.0f}) {
        changeSettings([=](auto& settings) { settings.pointSize = size; });
        EXPECT_LT(shareOfDifferentPixels(show(false), show(true)), Ties) << size;
    }
}

TEST_F(OverlappingScans, AHiddenScanHidesNothingOfTheOthersAndComesBackTheSame)
{
    const Shown all = show(true);
    const auto scans = site->collect<Yx::PtSetObject>();
    for (const auto& scan : {scans.front(), scans.back()}) {
        view.host->setObjectsVisible({scan}, false);
        const Shown withoutScan = show(true);
        EXPECT_GT(shareOfDifferentPixels(all, withoutScan), 0.01);
        EXPECT_LT(shareOfDifferentPixels(withoutScan, show(false)), Ties);

        view.host->setObjectsVisible({scan}, true);
        EXPECT_LT(shareOfDifferentPixels(all, show(true)), Ties);
    }
}

} // namespace
} // namespace Yx3d
