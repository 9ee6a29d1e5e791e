/*
 * Draws two coloured walls of scan points in a real view and checks the camera history, the
 * grabbed picture and the stereo pair. Each test runs with the walls stored in one chunked octree,
 * in two, and in two legacy ones, and expects the same of all three. The fixture's constructor
 * builds the clouds and draws a frame from the origin, so a test starts with one rested camera
 * position.
 */
#include "Probe.h"
#include "Renderer3D/GLRender3D.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/scan/PtSetObject.h"
#include "support/MemoryCloud.h"
#include "support/Patience.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/viewer/overlay/ScaleOverlay.h"

namespace Yx3d {
namespace {

using Eye = Draw3dInfo::RenderPass;

/// No driver here has stereo buffers, so this one pretends to; the two eyes can still be drawn off-screen.
PFNGLGETINTEGERVPROC driverGetIntegerv = nullptr;

void GLAPIENTRY claimStereo(GLenum name, GLint* value)
{
    name == GL_STEREO ? void(*value = GL_TRUE) : driverGetIntegerv(name, value);
}

/// The column around which the pixels of one colour lie.
double middleOf(const Yx::Image& picture, uint8_t Rgba8::*channel)
{
    // Only the index modulo the width counts, so the order of the rows does not matter. Without a
    // matching pixel the result is 0 / 0, a NaN, which fails the EXPECT_NEAR it ends in.
    double sum = 0, count = 0;
    for (size_t i = 0; i < picture.pixels().size(); ++i) {
        if (picture.pixels()[i].*channel > 128) {
            sum += i % picture.getWidth();
            ++count;
        }
    }
    return sum / count;
}

/// The camera looks from the origin along +y at a green wall 2 m away, and above that a red one 8 m away. They are one
/// chunked cloud, two of them, or two legacy ones.
class ViewOfClouds : public OneView, public testing::WithParamInterface<std::string> {
protected:
    ViewOfClouds()
    {
        ogl.getVisibilityManager()->setPositionsVisible(false);
        Yx::MemoryCloud cloud;
        // Both walls are centred on x = 0 and fill the same angle: this one is 0.5 m wide at 2 m,
        // the red one 2 m at 8 m.
        cloud.addWall({-0.25, 2, -0.5}, {0.005, 0, 0}, {0, 0, 0.005}, 101, {0, 255, 0});
        // For "One" the green wall stays in the cloud and the red one joins it. Otherwise the
        // exchange leaves an empty cloud for the red one.
        if (GetParam() != "One")
            addScan(std::exchange(cloud, {}));
        addScan(cloud.addWall({-1, 8, 1}, {0.02, 0, 0}, {0, 0, 0.02}, 101, {255, 0, 0}));
        view.frame();
    }

    void addScan(const Yx::MemoryCloud& cloud)
    {
        using Cloud = Yx::ScanPointOctDataBase;
        const auto scan = make<Yx::PtSetObject>();
        scan->setOwnDataBase(
            GetParam() == "Legacy"
                ? make<Cloud>(Cloud::Kind::Scan, buildLegacyOctree(std::array{Yx::LegacyOctreeInput{&cloud, {}}}))
                : make<Cloud>(Cloud::Kind::Scan, cloud.octree()));
        add(scan);
    }

    OglViewer& ogl = view.ogl();
};

INSTANTIATE_TEST_SUITE_P(, ViewOfClouds, testing::Values("One", "Two", "Legacy"),
                         [](const auto& test) { return test.param; });

TEST_P(ViewOfClouds, RemembersWhereTheCameraRestedButNotWhereItFlew)
{
    NavigationCtrl& navigation = *ogl.getNavigationCtrl();
    ogl.getDraw3dInfo()->setIdleDrawDelay(0);
    for (const double x : {1, 2, 3}) {
        view.lookAt({x, 0, 0}, {0, 2, 0});
        view.frame();
    }
    // Three positions come from the loop, the fourth is the origin of the constructor's frame.
    ASSERT_EQ(navigation.getNumberOfStoredCamPositions(), 4u);

    for (const float x : {2, 1, 0}) {
        {
            // However slow the machine, the flight's frames must not count as rests.
            const BlockIdleDraw noRest(&ogl);
            navigation.activatePreviousCam();
        }
        view.frame();
        EXPECT_EQ(view.camera()->getCamPos(), Vec3f(x, 0, 0));
        // Going back drops the position that is left: three remain at x = 2, one at x = 0.
        EXPECT_EQ(navigation.getNumberOfStoredCamPositions(), x + 1);
    }
}

TEST_P(ViewOfClouds, APictureShowsWhatTheWindowShows)
{
    const Yx::Frame plain = view.frame();
    _3Compass::setDefaultInstanceVisible(nullptr, true);
    ogl.addOverlay(make<ScaleOverlay>(Vec2i(100, 30), Vec2i(200, 10), OverlayImage::BOTTOM_LEFT));
    const auto picture = view.host->takePicture();
    ASSERT_TRUE(picture);

    Yx::Frame taken{picture->getSize(), {}};
    // An image and a frame store their rows in opposite order, so the last row is copied first.
    for (int row = picture->getHeight(); row-- > 0;)
        std::ranges::copy(picture->row(row), std::back_inserter(taken.pixels));
    EXPECT_EQ(countDifferences(view.frame(), taken), 0u);
    EXPECT_GT(countDifferences(plain, taken), 100u);

    ogl.informVisible(false);
    EXPECT_FALSE(view.host->takePicture());
}

TEST_P(ViewOfClouds, EachEyeSeesThemFromItsOwnPlace)
{
    ogl.runOnRenderThread([] {
        // The capabilities are read on the render thread while the false answer is in place. The
        // driver's function returns at once, so later queries get real values.
        driverGetIntegerv = std::exchange(epoxy_glGetIntegerv, claimStereo);
        GLRender3D::initStaticCapabilities();
        epoxy_glGetIntegerv = driverGetIntegerv;
        return Result::Ok;
    });
    std::map<Eye, SmartPtr<Yx::Image>> seen;
    // This pass comes last in a frame, so the probe reads back a finished picture and files it
    // under the eye being drawn.
    view.addNode(make<Probe>(Probe::TransparentDepth, [&](Draw3dInfo& info) {
        const auto picture = seen[info.getRenderPass()] = make<Yx::Image>(320, 240);
        info.getRenderer3D()->readPixels(0, 0, 320, 240, picture->getImageData());
    }));
    view.frame();
    {
        const BlockRender block(&ogl, true);
        ogl.setInStereoscopicMode(true);
        ogl.setStereoscopicEyeSeparation(0.3);
        ASSERT_TRUE(ogl.isStereoAvailableAndActive());
        ASSERT_EQ(ogl.enableOffscreenRendering(0, 0, true), Result::Ok);
    }
    ASSERT_TRUE(ogl.waitUntilRefined(Yx::Patience));
    const auto grabbed = ogl.renderToImage(false, true, true);
    ASSERT_TRUE(grabbed && seen[Eye::LeftEye] && seen[Eye::RightEye]);
    // The right eye is drawn last, so the grabbed image must equal its picture.
    EXPECT_TRUE(std::ranges::equal(grabbed->pixels(), seen[Eye::RightEye]->pixels()));

    // The view is 1.5 times as wide as it is far. The eyes' convergence shifts both walls alike.
    const auto disparity = [&](uint8_t Rgba8::*channel) {
        return middleOf(*seen[Eye::LeftEye], channel) - middleOf(*seen[Eye::RightEye], channel);
    };
    constexpr double FocalLength = 320 / 1.5;
    // The focal length is about 213 pixels, so the near wall shifts by 32 and the far one by 8.
    // Their difference, 24, is free of the convergence.
    EXPECT_NEAR(disparity(&Rgba8::g) - disparity(&Rgba8::r), FocalLength * 0.3 * (1 / 2.0 - 1 / 8.0), 1.5);
}

} // namespace
} // namespace Yx3d
