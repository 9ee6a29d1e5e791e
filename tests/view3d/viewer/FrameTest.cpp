#include "Probe.h"
#include "Renderer3D/GLRender3D.h"
#include "base/OnScopeExit.h"
#include "points/PointLoadHandler.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/DepthBufferGrabber.h"
#include "view3d/viewer/HandlerType.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "view3d/viewer/ViewCompass.h"

namespace Yx3d {
namespace {

using Effect = OglViewer::ShaderEffect;

constexpr Vec3f Ahead{0, 5, 0};
constexpr Vec3f Black{};

class Frames : public OneView {
protected:
    // Settings changed without a request for a frame may not show yet, so this asks for one and
    // waits until it is drawn.
    void redraw()
    {
        ogl.update(true);
        view.frame();
    }

    void changeSettings(const std::function<void(ScanPointSettings&)>& change)
    {
        _3Models::context()->changeScanPointSettings(&ogl, change);
    }

    // These are bits of one mask, so they can be combined; 0 forbids nothing.
    enum Capability { NonPowerOfTwoTextures = 1, Framebuffers = 2 };

    void forbidCapabilities(int mask)
    {
        app->set(Yx::AppInterface::CapabilityMask, mask);
        // The capabilities are read again after the mask is set, and on the render thread, because
        // they are asked of OpenGL and need its context.
        ogl.runOnRenderThread([] {
            GLRender3D::initStaticCapabilities();
            return Result::Ok;
        });
        redraw();
    }

    /// The size at which the next frame draws its scan points.
    Vec2i sizeOfPointPicture()
    {
        Vec2i size;
        const auto probe =
            view.addNode(make<Probe>(Probe::Points, [&](Draw3dInfo& info) { size = info.getViewSize(); }));
        view.frame();
        // The probe's callback writes to a local variable, so the node has to leave the scene
        // before this method returns. The write lock keeps the scene from being drawn meanwhile.
        const AllocScene lock(&ogl, AllocScene::getWriteContext());
        view.scene().rmChild(probe);
        return size;
    }

    OglViewer& ogl = view.ogl();
};

TEST_F(Frames, RunThePassesInTheirOrder)
{
    std::string order;
    // The probes are added in the reverse of the expected order, so the result cannot come from
    // the order of the nodes.
    for (const auto& [pass, name] : {std::pair{Probe::TransparentDepth, 'd'},
                                     {Probe::Transparent, 't'},
                                     {Probe::LateOpaque, 'l'},
                                     {Probe::Points, 'p'},
                                     {Probe::Opaque, 'o'}})
        view.addNode(make<Probe>(pass, [&order, name = name](Draw3dInfo&) { order += name; }));
    view.frame();

    // Adding nodes may already have drawn frames. Clearing the string after a finished frame
    // leaves the letters of a single one.
    order.clear();
    redraw();
    EXPECT_EQ(order, "opltd");
    ogl.setViewerRole(Yx::ViewerRole::QuickView);
    order.clear();
    redraw();
    // In a quick view the points come before the opaque objects; the other passes keep their
    // places.
    EXPECT_EQ(order, "poltd");
}

TEST_F(Frames, ShowWhicheverIsNearerOfPointsAndObjects)
{
    // The size given to square is half a side: this wall reaches from -2 to 2, so 1.9 is still
    // green below and 2.1 is background.
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    view.addNode(square(Probe::Opaque, {-1, 4, 0}, 0.3f, Red));
    view.addNode(square(Probe::LateOpaque, {0, 4, 1}, 0.3f, Blue));
    // The two squares at y = 6 are behind the wall. The one at x = 1 meets it at x = 0.83, well
    // inside, and must stay hidden although it belongs to another pass.
    view.addNode(square(Probe::Opaque, {1, 6, 0}, 0.3f, Red));
    view.addNode(square(Probe::Transparent, {0, 6, -1}, 0.3f, Red));

    for (const bool superSampling : {false, true}) {
        ogl.setEnableEffect(Effect::SuperSampling, superSampling);
        ogl.update(true);
        EXPECT_THAT(view.colorAt({-1, 4, 0}), HasColor(Red));
        EXPECT_THAT(view.colorAt({0, 4, 1}), HasColor(Blue));
        EXPECT_THAT(view.colorAt({1, 6, 0}), HasColor(Green));
        EXPECT_THAT(view.colorAt({0, 6, -1}), HasColor(Green));
        EXPECT_THAT(view.colorAt({1.9f, 5, 1.9f}), HasColor(Green));
        EXPECT_THAT(view.colorAt({2.1f, 5, 0}), HasColor(Black));
    }
}

TEST_F(Frames, InClearViewAnObjectCoversThePointsByAFifth)
{
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    view.addNode(square(Probe::Opaque, {0, 4, 0}, 0.5f, Red));
    ogl.setEnableEffect(Effect::GapFilling, true);
    ogl.setEnableEffect(Effect::ClearView, true);
    // Clear view and gap filling exclude each other, and the one enabled last wins. Here clear
    // view has switched gap filling off; further down gap filling makes the object opaque again.
    EXPECT_FALSE(ogl.getGapFillingPostProcessingEnabled());
    redraw();
    // The object in front counts for a fifth and the points for the rest: 0.2 of red and 0.8 of
    // green.
    EXPECT_THAT(view.colorAt(Ahead), HasColor(Vec3f(0.2f, 0.8f, 0)));
    EXPECT_EQ(_3Models::context()->getScanPointSettings(&ogl).clearView, 1);

    ogl.setEnableEffect(Effect::GapFilling, true);
    redraw();
    EXPECT_THAT(view.colorAt(Ahead), HasColor(Red));
}

TEST_F(Frames, KeepAnEffectThatIsSwitchedWhileTheyAreDrawn)
{
    // The callback changes the setting in the middle of a frame. The frame must not write back the
    // settings it started with when it ends.
    view.addNode(make<Probe>(Probe::Opaque, [&](Draw3dInfo&) { ogl.setEnableEffect(Effect::ClearView, true); }));
    view.frame();
    const ScanPointSettings settings = _3Models::context()->getScanPointSettings(&ogl);
    EXPECT_TRUE(settings.clearViewOn && settings.clearView == 1);
}

TEST_F(Frames, FillGapsWhileMovingOnlyWithoutAPointBudget)
{
    // Two halves of a wall, with a slit of a pixel or two between them.
    view.addNode(square(Probe::Points, {-1, 5, 0}, 1, Green));
    // The slit runs from x = 0 to 0.03. At 320 pixels for 7.5 units that is about 1.3 pixels,
    // beginning at column 160, the one read below.
    view.addNode(square(Probe::Points, {1.03f, 5, 0}, 1, Green));
    ogl.setEnableEffect(Effect::GapFilling, true);
    redraw();
    EXPECT_THAT(view.frame().at(160, 120), HasColor(Black));

    // Gap filling has been enabled all along; lifting the budget is what lets it act.
    changeSettings([](ScanPointSettings& settings) { settings.pointBudgetEnabled = false; });
    redraw();
    EXPECT_THAT(view.frame().at(160, 120), HasColor(Green));
}

TEST_F(Frames, ApplyColoringAndOcclusionToThePointsAlone)
{
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    // This square stands 1 in front of the wall and gives occlusion a step in depth to darken.
    view.addNode(square(Probe::Points, {0, 4, 0}, 0.5f, Green));
    // It lies beside the wall, over the background: the wall's edge at x = 2 appears at x = 1.6 at
    // this distance, while the square begins at 2.2.
    view.addNode(square(Probe::Opaque, {2.5f, 4, 0}, 0.3f, Red));
    const Yx::Frame plain = view.frame();
    // The caller has just set a mode, which also switches its effect on. The picture must differ
    // from the plain one, except for the object, and return to it exactly once the effect is off.
    const auto expectEffect = [&](Effect effect) {
        redraw();
        EXPECT_GT(countDifferences(view.frame(), plain), 100u);
        EXPECT_THAT(view.colorAt({2.5f, 4, 0}), HasColor(Red));
        ogl.setEnableEffect(effect, false);
        redraw();
        EXPECT_EQ(countDifferences(view.frame(), plain), 0u);
    };

    ogl.setOcclusionPostProcessingMode(OcclusionMode::EyeDomeLighting);
    expectEffect(Effect::Occlusion);
    ogl.setCoordColoringPostProcessingMode(CoordColoringMode::Z);
    expectEffect(Effect::CoordColoring);
}

TEST_F(Frames, LookTheSameWhenTexturesMustBePowersOfTwo)
{
    // The reduced picture of eye-dome lighting is then padded differently from the others.
    view.host->resize({257, 150});
    view.addNode(square(Probe::Points, {0, 6, 0}, 10, Green));
    view.addNode(square(Probe::Points, {3, 5.95f, 2}, 2, Red));
    ogl.getDraw3dInfo()->setOcclusionStrength(0.2f);
    // With a point budget gap filling would not act, and its step below would compare nothing new.
    changeSettings([](ScanPointSettings& settings) { settings.pointBudgetEnabled = false; });
    // Each call compares the picture with and without the restriction. It leaves the restriction
    // on, and the next call lifts it first. The effects add up from one call to the next.
    const auto expectSame = [&](const char* effect) {
        forbidCapabilities(0);
        const Yx::Frame exact = view.frame();
        forbidCapabilities(NonPowerOfTwoTextures);
        EXPECT_EQ(countDifferences(view.frame(), exact), 0u) << effect;
    };

    ogl.setOcclusionPostProcessingMode(OcclusionMode::AmbientOcclusion);
    expectSame("ambient occlusion");
    ogl.setOcclusionPostProcessingMode(OcclusionMode::EyeDomeLighting);
    expectSame("eye-dome lighting");
    ogl.setEnableEffect(Effect::SuperSampling, true);
    expectSame("and super sampling");
    ogl.setEnableEffect(Effect::GapFilling, true);
    ogl.setCoordColoringPostProcessingMode(CoordColoringMode::Normal);
    expectSame("and gap filling, by normals");
}

TEST_F(Frames, NeedNoFramebuffers)
{
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    view.addNode(square(Probe::Opaque, {0, 4, 0}, 0.3f, Red));
    view.addNode(square(Probe::Opaque, {1, 4, 1}, 0.3f, Blue));
    // Without framebuffers the points cannot be drawn apart and combined later, yet nearer objects
    // must still cover them.
    forbidCapabilities(Framebuffers);
    EXPECT_THAT(view.colorAt({0, 4, 0}), HasColor(Red));
    EXPECT_THAT(view.colorAt({1, 4, 1}), HasColor(Blue));
    EXPECT_THAT(view.colorAt({-1, 5, 0}), HasColor(Green));
}

TEST_F(Frames, OffScreenAreSuperSampledWholeThoughTheWindowWouldShrinkThePoints)
{
    app->pc2().set(Yx::PC2Settings::ScalingMode, 1);
    view.pretendPointClouds(1);
    ogl.setEnableEffect(Effect::SuperSampling, true);
    // The square is off the centre, near column 203 and row 77, so points drawn at another scale
    // would miss the pixel read below.
    view.addNode(square(Probe::Points, {1, 5, 1}, 0.3f, Green));
    view.frame();
    ASSERT_TRUE(ogl.shouldScalingBeUsed());
    const Vec2i pixel = view.pixelOf({1, 5, 1});
    EXPECT_THAT(ogl.renderToImage(false, false, true)->getColor(pixel.x, pixel.y), HasColor(Green));
}

TEST_F(Frames, DrawOnePointCloudSmallerAndSeveralAtFullSize)
{
    // The surface changes its size first, then the viewer is told, so that both agree when the
    // next frame is drawn.
    view.surface->resize({1920, 1080});
    ogl.onSize(1920, 1080, false);
    app->pc2().set(Yx::PC2Settings::ScalingMode, 1);
    changeSettings([](ScanPointSettings& settings) {
        settings.pointBudget = -1;
        settings.pointSize = 2;
    });

    view.pretendPointClouds(1);
    // Both sides shrink by the same factor, close to 0.12, and are cut to whole pixels.
    EXPECT_EQ(sizeOfPointPicture(), Vec2i(230, 129));
    view.pretendPointClouds(2);
    EXPECT_EQ(sizeOfPointPicture(), Vec2i(1920, 1080));
}

TEST_F(Frames, StretchSmallPointsAlikeWhetherOrNotAnybodyGrabsThem)
{
    app->pc2().set(Yx::PC2Settings::ScalingMode, 1);
    ogl.getRenderer3D()->setBackgroundTopColor({0, 0, 0.5f});
    view.pretendPointClouds(1);
    view.addNode(square(Probe::Points, {0, 5, 0}, 1, Green));
    // Each red square crosses an edge of the green one, one in front and one behind. So the
    // comparison covers the places where stretched points meet the depth of objects.
    view.addNode(square(Probe::Opaque, {1, 4, 0}, 0.5f, Red));
    view.addNode(square(Probe::Opaque, {-1, 6, 0}, 0.5f, Red));
    const Yx::Frame direct = view.frame();

    // A grabber of the points' depth must not change the picture, although the frame now has to
    // deliver that depth too.
    DepthBufferGrabber* grabber = ogl.requestDepthBufferGrabberFullScreen(true);
    ogl.update(true);
    const Yx::Frame grabbed = view.frame();
    EXPECT_TRUE(grabber->valid);
    ogl.releaseDepthBufferGrabber(grabber);

    EXPECT_THAT(view.colorAt({0, 5, 0}), HasColor(Green));
    // A stretched gradient may be rounded the other way.
    EXPECT_TRUE(std::ranges::equal(direct.pixels, grabbed.pixels, [](Rgba8 a, Rgba8 b) {
        return a.r == b.r && a.g == b.g && std::abs(a.b - b.b) <= 1 && a.a == b.a;
    }));
}

TEST_F(Frames, ThatShrinkThePointsForAMovingCameraEndWithASharpOne)
{
    app->pc2().set(Yx::PC2Settings::ScalingMode, 2);
    changeSettings([](ScanPointSettings& settings) { settings.pointSize = 2; });
    view.pretendPointClouds(1);
    std::vector<int> widths;
    view.addNode(make<Probe>(Probe::Points, [&](Draw3dInfo& info) { widths.push_back(info.getViewSizeX()); }));
    view.frame();

    widths.clear();
    {
        // The block holds back drawing until the camera has moved and the frame is requested, so
        // that one frame sees both.
        const BlockRender block(&ogl, true);
        view.camera()->setCamPos({1, 0, 0});
        ogl.update(true);
    }
    view.frame();
    // The first frame after the move has half the window's width in points, the last one all of
    // it. Frames between them are left open.
    EXPECT_EQ(widths.front(), 160);
    EXPECT_EQ(widths.back(), 320);
}

TEST_F(Frames, OfAnIncrementalRefinementAddToThePointsBefore)
{
    view.addNode(make<Probe>(Probe::Points, [](Draw3dInfo& info) {
        // The square moves with the count of idle frames: frame 0 draws it at x = 0 and asks for
        // another, which draws it at x = 1. Seeing both proves that the second kept the points of
        // the first.
        drawSquare(info, {float(info.getIdleDraw()), 5, 0}, 0.4f, Green);
        if (info.getIdleDraw() == 0)
            info.requestRedraw();
    }));
    EXPECT_THAT(view.colorAt({0, 5, 0}), HasColor(Green));
    EXPECT_THAT(view.colorAt({1, 5, 0}), HasColor(Green));

    // The next frame starts with an empty point picture but does not restart the count, so it
    // draws x = 1 alone.
    ogl.requestNonIncrementalFrame();
    ogl.updateMoreDetails(true);
    EXPECT_THAT(view.colorAt({0, 5, 0}), HasColor(Black));
    EXPECT_THAT(view.colorAt({1, 5, 0}), HasColor(Green));
}

TEST_F(Frames, ThatAreInterruptedAreNeitherShownNorGrabbed)
{
    const auto wall = view.addNode(square(Probe::Opaque, Ahead, 2, Red));
    view.frame();
    const uint64_t swaps = view.surface->getSwapCount();
    wall->interrupts = true;
    // An interrupted frame yields no image and no swap, and the view stays dirty so that it will
    // be drawn again.
    EXPECT_FALSE(ogl.renderToImage(false, false, false));
    EXPECT_EQ(view.surface->getSwapCount(), swaps);
    EXPECT_TRUE(ogl.isFrameDirty());
}

TEST_F(Frames, FollowAResizeWithoutDistortion)
{
    view.addNode(square(Probe::Opaque, Ahead, 1, Red));
    view.frame();
    view.surface->resize({150, 300});
    ogl.onSize(150, 300, true);

    // The view is 7.5 wide at a distance of 5.
    const Yx::Frame frame = view.frame();
    // A width of 7.5 on 150 pixels gives 20 pixels per unit, so the square with its side of 2
    // covers 40 by 40. Stretching would change that count.
    EXPECT_EQ(std::ranges::count_if(frame.pixels, [](Rgba8 pixel) { return pixel.r == 255; }), 40 * 40);
    // The square begins at column 55 and row 130, so this pixel lies just inside its upper left
    // corner.
    EXPECT_THAT(frame.at(56, 131), HasColor(Red));
}

TEST_F(Frames, GoOffScreenAtAnySizeAndLeaveTheWindowAlone)
{
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    view.addNode(square(Probe::Opaque, {0, 4, 1}, 0.3f, Red));
    const Yx::Frame window = view.frame();

    // A width of 1048576 pixels is refused, and the failed call must not keep the next ones from
    // working.
    EXPECT_EQ(ogl.enableOffscreenRendering(1 << 20, 10, true), Result::Failed);
    ASSERT_EQ(ogl.enableOffscreenRendering(64, 64, true), Result::Ok);
    ASSERT_EQ(ogl.enableOffscreenRendering(1024, 768, true), Result::Ok);
    const auto image = ogl.renderToImage(false, true, true);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getSize(), Vec2i(1024, 768));
    EXPECT_THAT(image->getColor(512, 384), HasColor(Green));
    // At a distance of 4 one unit takes 1024 / 1.5 / 4, about 170 pixels, and rows are counted
    // from the top.
    EXPECT_THAT(image->getColor(512, 384 - 170), HasColor(Red));
    EXPECT_EQ(image->getColor(5, 5).a, 0);
    // With the first argument set the image holds the points alone, so the wall shows where the
    // red square was.
    EXPECT_THAT(ogl.renderToImage(true, false, true)->getColor(512, 384 - 170), HasColor(Green));
    EXPECT_EQ(countDifferences(view.frame(), window), 0u);

    ASSERT_EQ(ogl.disableOffscreenRendering(), Result::Ok);
    EXPECT_EQ(ogl.getViewSize(), Vec2i(320, 240));
    EXPECT_EQ(countDifferences(view.frame(), window), 0u);
}

TEST_F(Frames, OffScreenAreDrawnTenTimesMoreWhilePointsAreMissing)
{
    ASSERT_EQ(ogl.enableOffscreenRendering(32, 32, true), Result::Ok);
    view.frame();
    // While loading is paused the requested points cannot arrive, so the view cannot finish
    // refining however often it draws.
    const Yx::PausePointLoading paused(ogl.getPointLoadContext()->getPointLoadHandler());
    ogl.getPointLoadContext()->setPC2RefinementRequested(true);

    const uint64_t before = ogl.getFrameCount();
    ogl.update(true);
    ogl.waitForRenderSleep();
    // One frame was asked for and ten more follow, each with its message in the log. The limit
    // keeps an off-screen view from drawing for ever.
    EXPECT_EQ(ogl.getFrameCount() - before, 11u);
    EXPECT_EQ(countLogged("there are still load requests"), 10u);
    EXPECT_FALSE(ogl.waitUntilRefined(std::chrono::milliseconds(20)));
}

TEST_F(Frames, FillTheDepthGrabbersOfPointsAndOfEverything)
{
    view.addNode(square(Probe::Points, Ahead, 2, Green));
    view.addNode(square(Probe::Opaque, {0, 4, 0}, 0.3f, Red));
    DepthBufferGrabber* points = ogl.requestDepthBufferGrabberFullScreen(true);
    DepthBufferGrabber* all = ogl.requestDepthBufferGrabberFullScreen(false);
    // A second request of the same kind shares the grabber. One release therefore leaves it in
    // use, and the frame below must still fill it.
    EXPECT_EQ(ogl.requestDepthBufferGrabberFullScreen(true), points);
    ogl.releaseDepthBufferGrabber(points);
    view.surface->resize({100, 80});
    ogl.onSize(100, 80, true);
    view.frame();

    // The render thread writes the grabbers, so their buffers are read under this lock.
    const std::scoped_lock lock(OglViewer::csDepthGrabbers);
    ASSERT_TRUE(points->valid && all->valid);
    ASSERT_EQ(all->depth.size(), 100u * 80);
    // Index 40 * 100 + 50 is the middle of the 100 by 80 view. The camera looks along its own
    // negative z, hence -5 for the wall and -4 for the object before it.
    EXPECT_NEAR(view.camera()->mapZFromDeviceToCam(points->depth[40 * 100 + 50]), -5, 0.01);
    EXPECT_NEAR(view.camera()->mapZFromDeviceToCam(all->depth[40 * 100 + 50]), -4, 0.01);
    // The corner shows nothing, so it keeps the cleared depth of 1.
    EXPECT_EQ(all->depth[0], 1);
}

TEST_F(Frames, AGrabThatFailsSaysWhy)
{
    view.frame();
    ogl.startRGBBufferGrabber(320, 240, false);
    String message;
    // No frame has been drawn since the grabber was started, so its buffer holds no picture yet.
    EXPECT_FALSE(ogl.grabImage(message));
    EXPECT_EQ(message, "OglViewer::grabImage | The image buffer is invalid! View size: 320 240, Buffer counter: 1, "
                       "Buffer size: 320 240, Buffer position: 0 0.");
    ogl.update(true);
    EXPECT_TRUE(ogl.grabImage(message));
    // The buffer is still 320 by 240 and no longer fits the view.
    ogl.onSize(100, 100, true);
    EXPECT_FALSE(ogl.grabImage(message));
    EXPECT_TRUE(message.contains("The view size is incorrect! "));
}

TEST_F(Frames, DrawTheSecondarySceneOverAKeptPictureAndWithTheMainCamera)
{
    int firstSceneFrames = 0;
    view.addNode(make<Probe>(Probe::Opaque, [&](Draw3dInfo& info) {
        ++firstSceneFrames;
        drawSquare(info, {0, 5, 1}, 1.5f, Red);
    }));
    ASSERT_TRUE(ogl.createSecondaryScene());
    EXPECT_FALSE(ogl.createSecondaryScene());
    const Yx::Frame plain = view.frame();
    ogl.createScreenGrabber();
    ogl.activateScreenGrabber();
    ogl.grabScreen();
    view.frame();

    firstSceneFrames = 0;
    // This draws the kept picture and the secondary scene over it; the main scene is not visited,
    // which the counter checks.
    ogl.updateSecondary(true);
    EXPECT_EQ(countDifferences(view.frame(), plain), 0u);
    {
        const AllocScene lock(&ogl, AllocScene::getWriteContext(), true);
        ogl.getSecondarySceneRoot()->addChild(square(Probe::Opaque, {0, 8, 0}, 0.3f, Blue));
    }
    // The blue square is behind the red one in space, yet it shows, because the kept picture does
    // not hide it by depth.
    EXPECT_THAT(view.colorAt({0, 8, 0}), HasColor(Blue));
    EXPECT_THAT(view.colorAt({0, 5, 2}), HasColor(Red));
    EXPECT_EQ(firstSceneFrames, 0);

    view.camera()->setCamPos({2, 0, 0});
    ogl.update(true);
    EXPECT_THAT(view.colorAt({0, 8, 0}), HasColor(Blue));
    // Seen from x = 2 this point is near column 15, which was background in the kept picture. Red
    // there proves that the main scene was drawn anew.
    EXPECT_THAT(view.colorAt({-1.4f, 5, 2}), HasColor(Red));

    ogl.updateSecondary(true);
    ogl.releaseSecondaryScene();
    EXPECT_THAT(view.colorAt({0, 8, 0}), HasColor(Red));
}

TEST_F(Frames, ShowTheNavigationAidsOfTheCurrentHandler)
{
    using namespace HandlerType;
    view.camera()->setRotCenter(Ahead);
    // Counts the pixels that are not black with a given handler. The circle's alpha is raised to
    // its maximum first, so that it shows if the handler has one.
    const auto pixelsWith = [&](int handler) {
        view.host->setEventHandler(make<Yx::EventHandler>(handler));
        ogl.setAlphaValueOfNavigationCirle(OglViewer::MAX_ALPHA_VALUE_FOR_NAVIGATION_CIRCLE);
        redraw();
        return std::ranges::count_if(view.frame().pixels, std::not_fn(isBlack));
    };
    ogl.setDisplayRotationPoint(false, false);
    const auto none = pixelsWith(Walking);
    EXPECT_EQ(pixelsWith(Examining), none);
    EXPECT_GT(pixelsWith(ExaminingAndFlying), none);

    ogl.setDisplayRotationPoint(true, false);
    EXPECT_EQ(pixelsWith(Walking), none);
    EXPECT_GT(pixelsWith(Examining), none);
    // A rotation point this close to the camera is not drawn.
    view.camera()->setRotCenter({0, 0.0004f, 0});
    EXPECT_EQ(pixelsWith(Examining), none);

    ogl.drawRollIndicatorOverlay(true, false, false);
    EXPECT_GT(std::ranges::count_if(view.frame().pixels, std::not_fn(isBlack)), none);
}

/// Stands for the compass: a green square in the lower left corner, which it paints over anything.
class CornerSquare : public ViewCompass {
public:
    static constexpr int Side = 20;

    void drawExternally(Draw3dInfo& info) override
    {
        {
            // The render thread adds cameras while the test thread may read them, so both sides
            // take the mutex, and cameras() returns a copy.
            const std::scoped_lock lock(m_mutex);
            m_cameras.emplace_back(cameraOf(info));
        }
        const PixelSpace pixels(*info.getRenderer3D());
        glPushAttrib(GL_ENABLE_BIT);
        // Without the depth test the square also covers objects that are nearer; the pushed
        // attributes bring the test and the lighting back.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glColor3fv(Green.data());
        glRecti(0, 0, Side, Side);
        glPopAttrib();
    }

    std::vector<SmartPtr<Camera>> cameras() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_cameras;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SmartPtr<Camera>> m_cameras;
};

TEST_F(Frames, DrawTheCompassOfANewSceneOverItWithItsCameraAndNoneWithoutAMaker)
{
    // The maker has no captures, so it can reach the compass only through a static variable.
    static SmartPtr<CornerSquare> compass;
    compass = make<CornerSquare>();
    const ViewCompass::Maker shapes = ViewCompass::setMaker([](_3Root&) -> SmartPtr<ViewCompass> { return compass; });
    // Declared before the views, this runs after they have closed, so no view is open when the
    // maker is restored and the compass let go.
    const Yx::OnScopeExit restore([&] {
        ViewCompass::setMaker(shapes);
        compass = nullptr;
    });
    const auto cornerOf = [](const TestView& shown) {
        const Yx::Frame frame = shown.frame();
        // Rows of a frame count from the top, so the middle of the square lies 10 pixels above the
        // bottom.
        return frame.at(CornerSquare::Side / 2, frame.size.y - CornerSquare::Side / 2);
    };

    // The maker is asked when a view gets its scene. This view opens while it is set, the next
    // after it is cleared, and the first keeps its compass.
    TestView withCompass;
    ViewCompass::setMaker(nullptr);
    TestView withNone;
    for (TestView* shown : {&withCompass, &withNone})
        shown->addNode(square(Probe::Opaque, Ahead, 100, Red));
    EXPECT_THAT(cornerOf(withCompass), HasColor(Green));
    EXPECT_THAT(cornerOf(withNone), HasColor(Red));
    EXPECT_THAT(withCompass.colorAt(Ahead), HasColor(Red));
    const auto cameras = compass->cameras();
    ASSERT_FALSE(cameras.empty());
    EXPECT_TRUE(
        std::ranges::all_of(cameras, [&](const auto& camera) { return camera == withCompass.scene().getCamera(); }));
}

} // namespace
} // namespace Yx3d
