/*
 * Runs the post-processing passes on small painted pictures and compares single pixels with values
 * worked out by hand. Each test runs twice, with textures of the exact size and with padded ones.
 * apply hands a pass a projection, process does without, and colorize paints a slope for the
 * colouring pass; all three go through resultOf, which also checks the state that the pass leaves.
 * Settings such as the colouring mode or super-sampling are made on the renderer before the pass
 * runs.
 */
#include "PassFixture.h"

#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "Renderer3D/postprocess/PostProcessCoordColoring.h"
#include "Renderer3D/postprocess/PostProcessDownsamplingScaling.h"
#include "Renderer3D/postprocess/PostProcessEDL.h"
#include "Renderer3D/postprocess/PostProcessFillGaps3d.h"
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"
#include "Renderer3D/postprocess/PostProcessSSAO.h"
#include "Renderer3D/postprocess/_3PostProcessBase.h"

namespace Yx3d {
namespace {

constexpr float DepthTolerance = 1e-6f;

/// Every pass must give the same picture when its textures are padded to powers of two.
class Passes : public PassFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PassFixture::SetUp();
        // The switch is static, so each test sets it anew, before its first paint creates a
        // target.
        GLTextureManager::setSupportsNonPowerOfTwo(GetParam());
    }

    Picture apply(PostProcess3d& pass, const Projection& projection, const Painter& painter, Binding binding)
    {
        const Target input = paint(painter);
        return resultOf([&](auto* output) { return pass.apply({input}, output, projection, *info); }, binding);
    }

    Picture process(PostProcess& pass, const Target& input)
    {
        return resultOf([&](auto* output) { return pass.process({input}, output, *info); });
    }

    /// A grey slope, 0.25 units a pixel, whose middle is 6 units from the eye and which recedes 0.125 units a row.
    Picture colorize(CoordColoringMode mode, const ColorCoding& coding)
    {
        const Projection projection = orthographic(0.25f, 16);
        const Target input = paint([&](int x, int y) {
            const Rgba8 scanned = x == 0 ? Rgba8{200, 200, 0, 255} : Rgba8{51, 51, 51, 255};
            return Pixel{scanned, depthAt(6 + 0.125f * (float(y) - 20), projection)};
        });
        renderer->setCoordColoringMode(mode);
        // The output is not handed on: colorize draws into the target that resultOf has bound.
        return resultOf([&](auto*) { return coloring.colorize({input}, coding, projection, *info); });
    }

    PostProcessCoordColoring coloring;
};

INSTANTIATE_TEST_SUITE_P(, Passes, testing::Bool(), [](const auto& test) { return test.param ? "Exact" : "Padded"; });

TEST_P(Passes, MergeShowsTheNearerOfPointsAndObjectsOverTheBackground)
{
    renderer->setBackgroundMode(BackgroundMode::Uniform);
    renderer->setBackgroundTopColor({0, 1, 0});
    const Target points = paint([](int x, int) { return x < 30 ? Pixel{Red, 0.5f} : Pixel(); });
    const Target objects = paint([](int x, int) { return x < 20 ? Pixel{Blue, x < 10 ? 0.25f : 0.75f} : Pixel(); });
    PostProcessMergeDepth pass;
    const auto merged = [&](float alpha) {
        return resultOf([&](auto*) { return pass.merge({points, objects}, alpha, {}, *info); });
    };

    const Picture opaque = merged(1);
    EXPECT_THAT(opaque.at(9, 39), HasRgb(0, 0, 1));
    EXPECT_THAT(opaque.at(10, 39), HasRgb(1, 0, 0));
    EXPECT_NEAR(opaque.at(10, 39).depth, 0.5, DepthTolerance);
    EXPECT_EQ(opaque.at(30, 0), (Pixel{{0, 255, 0, 0}, 1}));

    // For clear view the nearer object is blended over the point with a share of 0.2, yet the
    // depth is still the object's.
    const Picture clearView = merged(PostProcessMergeDepth::clearViewAlpha(1));
    EXPECT_THAT(clearView.at(9, 0), HasRgb(0.8, 0, 0.2));
    EXPECT_NEAR(clearView.at(9, 0).depth, 0.25, DepthTolerance);
}

TEST_P(Passes, AnObjectAmongItsPointsLeavesThemShownAndCoversOnlyThoseThatItStandsClearlyBefore)
{
    // Points on a wall 5 m away, which a scanner measured 3 mm long and short by turns, row by row.
    for (const Projection& projection : {perspective(0.1f, 100), orthographic(0.01f, 20)}) {
        const Target points = paint([&](int, int y) {
            return Pixel{Red, depthAt(y % 2 ? 5.003f : 4.997f, projection)};
        });
        // The wall fitted to them, a box 10 cm before it, and a plate that stands 5 mm out of the wall.
        const Target objects = paint([&](int x, int) {
            return Pixel{Blue, depthAt(x < 16 ? 5 : x < 32 ? 4.9f : 4.995f, projection)};
        });
        const Picture merged = resultOf([&](auto*) {
            return PostProcessMergeDepth().merge({points, objects}, 1, projection, *info);
        });
        // Row 10 has the near points and row 11 the far ones. In row 11 the plate is 8 mm before
        // its points and must not hide them, while the box, 97 mm before even the near ones, must.
        // A plain depth test would show the wall in row 11 and the plate in both rows.
        for (int y : {10, 11}) {
            EXPECT_THAT(merged.at(8, y), HasRgb(1, 0, 0)) << "on the wall, row " << y;
            EXPECT_THAT(merged.at(24, y), HasRgb(0, 0, 1)) << "the box, row " << y;
            EXPECT_THAT(merged.at(40, y), HasRgb(1, 0, 0)) << "among the points, row " << y;
        }
    }
}

TEST_P(Passes, UnusableInputsAreRefused)
{
    const Target good = paint([](int, int) { return Pixel(); });
    const Target window = targets().createOnScreenTarget("window", {48, 40}, GL_BACK);
    const Target flat = targets().createRenderTarget("no depth", {48, 40}, 1, false);
    PostProcessEDL edl;
    PostProcessSSAO ssao;
    PostProcessFillGaps3d gaps;
    // No input, too many, a null, one on screen, one without depth, and a good one beside an
    // on-screen one. The output is usable each time, so the refusal comes from the inputs.
    for (const PostProcess::Inputs& inputs :
         {PostProcess::Inputs{}, {good, good, good}, {nullptr}, {window}, {flat}, {good, window}}) {
        for (PostProcess3d* pass : std::initializer_list<PostProcess3d*>{&edl, &ssao, &gaps})
            EXPECT_EQ(pass->apply(inputs, good, perspective(1, 10), *info), Result::Failed);
        EXPECT_EQ(PostProcessDownsamplingScaling().process(inputs, good, *info), Result::Failed);
        EXPECT_EQ(PostProcessMergeDepth().merge(inputs, 1, {}, *info), Result::Failed);
    }
    EXPECT_EQ(edl.process({good}, good, *info), Result::Failed) << "there is no camera";
}

TEST_P(Passes, SuperSamplingAveragesWithTheKernelOfItsFactor)
{
    PostProcessDownsamplingScaling pass;
    pass.setDownsampling(true);
    renderer->setSuperSampling(true);

    // The share of each kernel's middle column.
    for (const auto& [factor, share] : {std::pair{2, 0.5}, {3, 0.402 / 0.998}, {4, 0.271 / 0.997}}) {
        renderer->setSuperSamplingFactor(factor);
        // The line lies in the block of input pixels that makes up output column 10: column 21 of
        // 20 to 21, 31 of 30 to 32, 42 of 40 to 43. lineX / 10 gives the factor back, so the
        // change in y falls on output row 20.
        const int lineX = 10 * factor + factor / 2;
        const Picture picture = process(pass, paint(info->getViewSize() * factor, [&](int x, int y) {
                                            if (y >= 20 * (lineX / 10))
                                                return x == lineX ? Pixel{Red, 0.5f} : Pixel{{0, 0, 255, 0}, 1};
                                            return x == lineX ? Pixel{White, 0.25f} : Pixel{{0, 0, 0, 255}, 0.5f};
                                        }));
        EXPECT_THAT(picture.at(10, 5), HasGrey(share)) << factor;
        // The nearest depth of the block is kept, not a mean.
        EXPECT_NEAR(picture.at(10, 5).depth, 0.25, DepthTolerance);
        EXPECT_THAT(picture.at(10, 30), HasRgb(1, 0, 0)) << "the background must not wash a point out";
        EXPECT_THAT(picture.at(30, 30), HasRgb(0, 0, 1));
        EXPECT_THAT(picture.at(30, 30).depth, testing::AllOf(testing::Gt(0.9999998f), testing::Lt(1.0f)));
    }
}

TEST_P(Passes, AScaledPictureIsInterpolatedOverTheWholeView)
{
    PostProcessDownsamplingScaling pass;
    renderer->setDownsampling(true);
    renderer->setDownsamplingFactor(0.27); // 12.96 x 10.8 pixels, of which 12 x 10 are drawn.

    const Picture picture = process(pass, paint({12, 10}, [](int x, int) {
                                        return x < 10 ? Pixel{Red, 0.25f} : Pixel{Blue, 0.5f};
                                    }));
    EXPECT_THAT(picture.at(37, 20), HasRgb(1, 0, 0));
    // The scale is 48 / 12 = 4, from the real size of the input and not from 0.27. The centre of
    // column 39 falls on 39.5 / 4 - 0.5 = 9.375, so input column 10 mixes in with 0.375.
    EXPECT_THAT(picture.at(39, 20), HasRgb(0.625, 0, 0.375));
    EXPECT_THAT(picture.at(42, 20), HasRgb(0, 0, 1));
    // Column 41 falls on 9.875, between input columns 9 and 10, and takes the nearer depth of the
    // two instead of a mean. Column 42 falls on 10.125, where both neighbours are blue.
    EXPECT_NEAR(picture.at(41, 20).depth, 0.25, DepthTolerance);
    EXPECT_NEAR(picture.at(42, 20).depth, 0.5, DepthTolerance);
}

TEST_P(Passes, GapFillingClosesHolesButKeepsDentsAndOutlines)
{
    for (const Projection& projection : {perspective(1, 100), orthographic(1, 100)}) {
        const Pixel wall{Red, depthAt(10, projection)};
        const Pixel fartherWall{Green, depthAt(11, projection)};
        PostProcessFillGaps3d pass;
        const Picture picture = apply(
            pass, projection,
            [&](int x, int y) {
                // A pixel 1 unit behind the wall counts as a hole through it, while one 0.02
                // behind is a dent and stays.
                if (x == 5 && y == 5)
                    return Pixel{Blue, depthAt(11, projection)};
                if (x == 15 && y == 5)
                    return Pixel{Blue, depthAt(10.02f, projection)};
                if (y == 15 || x == 30 || x >= 40)
                    return Pixel();
                return x < 30 ? wall : fartherWall;
            },
            CallerBinds);

        EXPECT_THAT(picture.at(5, 5), HasRgb(1, 0, 0));
        EXPECT_NEAR(picture.at(5, 5).depth, wall.depth, DepthTolerance);
        EXPECT_THAT(picture.at(15, 5), HasRgb(0, 0, 1));
        EXPECT_THAT(picture.at(10, 15), HasRgb(1, 0, 0)) << "a missing row is closed along the columns";
        EXPECT_THAT(picture.at(30, 5), HasRgb(0, 1, 0)) << "between two surfaces the farther one continues";
        // Column 40 has a surface on its left alone, so the outline does not grow.
        EXPECT_EQ(picture.at(40, 5), Pixel());
    }
}

TEST_P(Passes, GapFillingReachesAsFarAsAPointIsLarge)
{
    // A radius of 0.05 in a view of 1000 pixels and 90 degrees reaches 1 + 25 / distance pixels, and at least 2.
    const Projection projection = perspective(1, 100);
    PostProcessFillGaps3d pass;
    const auto middleOfGap = [&](int width, float distance) {
        const float depth = depthAt(distance, projection);
        return apply(
                   pass, projection,
                   [&](int x, int) {
                       return x < 20 ? Pixel{Red, depth} : x < 20 + width ? Pixel() : Pixel{Blue, depth};
                   },
                   CallerBinds)
            .at(20 + (width - 1) / 2, 10);
    };
    // Column 20 is probed, 1 pixel from red and 2 from blue: weights 1 and 1/4 give 0.8 and 0.2.
    EXPECT_THAT(middleOfGap(2, 50), HasRgb(0.8, 0, 0.2)) << "neighbours weigh by their inverse squared distance";
    // The middle of 5 is 3 pixels from either side: out of reach at distance 50, where the minimum
    // of 2 applies, but within the 3.5 of distance 10.
    EXPECT_EQ(middleOfGap(5, 50), Pixel());
    EXPECT_THAT(middleOfGap(5, 10), HasRgb(0.5, 0, 0.5));
    // The same pass has to follow a new view size. At distance 2 the formula gives 13.5 pixels,
    // yet 5 are bridged and 6 are not, so a smaller cap holds here.
    setViewSize({70, 30});
    EXPECT_THAT(middleOfGap(9, 2), HasRgb(0.5, 0, 0.5));
    EXPECT_EQ(middleOfGap(11, 2), Pixel());
}

TEST_P(Passes, EyeDomeLightingDarkensTheNearSideOfAStep)
{
    const Projection projection = orthographic(1, 100);
    constexpr float Step = 1e-5f;
    const Painter step = [](int x, int y) {
        return y >= 32 ? Pixel{White, 0.995f} : Pixel{White, x < 24 ? 0.5f : 0.5f + Step};
    };
    PostProcessEDL pass;
    const Picture picture = apply(pass, projection, step, PassBinds);

    EXPECT_THAT(picture.at(8, 10), HasGrey(1));
    EXPECT_THAT(picture.at(33, 10), HasGrey(1));
    EXPECT_THAT(picture.at(20, 36), HasGrey(1)) << "nothing close to the far plane is shaded";
    EXPECT_NEAR(picture.at(23, 10).depth, 0.5, DepthTolerance);

    // Three of the eight neighbours lie across the step. The softer term, which weighs 0.3, is half as steep.
    const double sharp = std::exp(-7000 * 3.0 * 3 * Step);
    const double edge = picture.at(23, 10).color.r / 255.0;
    // The exponent is -0.63, so sharp is about 0.533. The edge must lie between 0.592, where the
    // softer term is half as steep, and 0.663, where that term hardly darkens.
    EXPECT_GT(edge, 0.7 * sharp + 0.3 * std::sqrt(sharp));
    EXPECT_LT(edge, 0.7 * sharp + 0.3 - 0.01);
    EXPECT_LT(picture.at(22, 10).color.r, 253) << "the softer term reaches farther";

    info->setOcclusionStrength(0);
    setViewSize({51, 33});
    EXPECT_THAT(apply(pass, projection, step, PassBinds).at(23, 10), HasGrey(1));
}

TEST_P(Passes, TheBilateralFilterStopsAtStepsInDepth)
{
    const Target input = paint([](int x, int) { return x < 24 ? Pixel{Red, 0.25f} : Pixel{Blue, 0.5f}; });
    PostProcessBilateralFiltering bilateral(2, 2, 0.005f);
    // The depths differ by 0.25, far more than the 0.005 given, so no blue crosses the step.
    EXPECT_THAT(process(bilateral, input).at(23, 20), HasRgb(1, 0, 0));

    // Of a window of 3 x 3 the middle weighs 1 and each other pixel exp(-1/8).
    PostProcessBilateralFiltering blur(1, 2, 0);
    const double across = 3 * std::exp(-0.125) / (1 + 8 * std::exp(-0.125));
    // A last argument of 0 lifts the stop at steps in depth: the three blue pixels of column 24
    // give 2.647 / 8.06, about 0.33.
    EXPECT_THAT(process(blur, input).at(23, 20), HasRgb(1 - across, 0, across));
}

TEST_P(Passes, AmbientOcclusionDarkensACornerAlikeOnEveryRun)
{
    const Projection projection = orthographic(0.01f, 2);
    // The right half lies 0.05 deeper, so column 24 is the foot of the step. The shade must fade
    // from there towards column 28, while columns 11 and 36 are too far off to get any.
    const Painter corner = [&](int x, int) { return Pixel{White, depthAt(x < 24 ? 0.95f : 1, projection)}; };
    PostProcessSSAO pass, another;
    const Picture picture = apply(pass, projection, corner, PassBinds);

    EXPECT_THAT(picture.at(11, 20), HasGrey(1));
    EXPECT_THAT(picture.at(36, 20), HasGrey(1));
    EXPECT_LT(picture.at(24, 20).color.r, 170);
    EXPECT_LT(picture.at(24, 20).color.r, picture.at(28, 20).color.r);
    EXPECT_NEAR(picture.at(24, 20).depth, 0.5, DepthTolerance);
    // Another object has to match in every pixel, so the result may depend neither on chance nor
    // on the object.
    EXPECT_TRUE(apply(another, projection, corner, PassBinds).pixels == picture.pixels);

    info->setOcclusionStrength(0);
    EXPECT_THAT(apply(pass, projection, corner, PassBinds).at(24, 20), HasGrey(1));
}

TEST_P(Passes, ColoringMeasuresInTheReferenceFrame)
{
    // The camera stands at (100, 0, 6) and looks down, so pixel (35, 28) shows (102.875, 2.125, -1).
    info->getMatrixStack().push(Mat4f::translation({-100, 0, -6}));
    ColorCoding coding{
        .colormap = Colormap::Linear, .referencePoint = {100.875f, 1.125f, 0}, .isBlendPointColors = false};
    coding.distance = {2, 12};
    const auto shown = [&](CoordColoringMode mode) { return colorize(mode, coding).at(35, 28); };

    // Seen from the reference point the pixel lies at (2, 1, -1). The default ranges run from -10
    // to 10, so x gives (2 + 10) / 20 = 0.6.
    EXPECT_THAT(shown(CoordColoringMode::Xyz), HasRgb(0.6, 0.55, 0.45));
    EXPECT_THAT(shown(CoordColoringMode::X), HasRgb(0.6, 0, 0));
    EXPECT_THAT(shown(CoordColoringMode::Y), HasRgb(0, 0.55, 0));
    EXPECT_THAT(shown(CoordColoringMode::Z), HasRgb(0, 0, 0.45));
    // The distance from the camera is the 7 units along its viewing direction, (7 - 2) / 10, not
    // the 7.86 of a straight line to the eye. From the reference point it is sqrt(4 + 1 + 1).
    EXPECT_THAT(shown(CoordColoringMode::Distance), HasGrey(0.5));
    // The slope falls by 0.5 per unit of y, so its normal n is (0, 1, 2) / sqrt(5), shown as 0.5 +
    // n / 2.
    EXPECT_THAT(shown(CoordColoringMode::Normal), HasRgb(0.5, 0.5 + 0.5 / std::sqrt(5), 0.5 + 1 / std::sqrt(5)));
    coding.isFromCamera = false;
    EXPECT_THAT(shown(CoordColoringMode::Distance), HasGrey((std::sqrt(6) - 2) / 10));

    coding.referencePose = Mat4f::fromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // Along the turned axes the offset reads (1, -2, -1).
    EXPECT_THAT(shown(CoordColoringMode::Xyz), HasRgb(0.55, 0.4, 0.45));
    EXPECT_THAT(shown(CoordColoringMode::Normal), HasRgb(0.5 + 0.5 / std::sqrt(5), 0.5, 0.5 + 1 / std::sqrt(5)));
}

TEST_P(Passes, ColoringMapsBandsAndBlends)
{
    // Row 20 lies at z = -6, and each row above it 0.125 lower.
    ColorCoding coding{.z = {-8, -4}, .isBlendPointColors = false};
    const auto row = [&](int y, int x = 24) { return colorize(CoordColoringMode::Z, coding).at(x, y); };

    // Row 20 is the middle of the range. Rows 39 and 0, at -8.375 and -3.5, lie outside and take
    // the colours of its ends.
    EXPECT_THAT(row(20), HasRgb(0.5, 1, 0.5));
    EXPECT_THAT(row(39), HasRgb(0, 0, 0.5));
    EXPECT_THAT(row(0), HasRgb(0.5, 0, 0));
    // The scanned colour keeps a share of 0.7 and the mapped one gets 0.3, although blending is
    // off.
    EXPECT_THAT(row(20, 0), HasRgb(0.7 * 200 / 255 + 0.15, 0.7 * 200 / 255 + 0.3, 0.15)) << "a selected point";

    coding.colormap = Colormap::ColdHot;
    EXPECT_THAT(row(39), HasRgb(30.85 / 255, 0, 102.9 / 255));
    EXPECT_THAT(row(20), HasRgb(246.8 / 255, 246.2 / 255, 246.8 / 255));
    EXPECT_THAT(row(0), HasRgb(99.7 / 255, 50.1 / 255, 4.5 / 255));

    coding.colormap = Colormap::Linear;
    coding.isDiscreteColors = true;
    EXPECT_THAT(row(20), HasRgb(0, 0, 4.0 / 9));
    coding.discreteInterval = 1;
    EXPECT_THAT(row(20), HasRgb(0, 0, 0.5)) << "one band is no banding";
    coding.isBlendPointColors = true;
    // The scanned grey of 0.2 weighs 0.35, which gives 0.07, and the mapped colour weighs 0.65.
    EXPECT_THAT(row(20), HasRgb(0.07, 0.07, 0.07 + 0.65 * 0.5));
    coding.z = {-7, -7};
    EXPECT_THAT(row(20), HasGrey(0.07)) << "an empty range gives 0";
}

TEST_P(Passes, ColoringLeavesASuperSampledBackgroundAlone)
{
    renderer->setSuperSampling(true);
    renderer->setCoordColoringMode(CoordColoringMode::Distance);
    const Projection projection = perspective(1, 100);
    // The right half is not quite at 1, just as super-sampling leaves a background. It must still
    // count as one, so a comparison with exactly 1 would not do.
    const Target input = paint([&](int x, int) { return Pixel{Red, x < 24 ? depthAt(5, projection) : 0.999999881f}; });
    const ColorCoding coding{.isBlendPointColors = false};
    const Picture picture = resultOf([&](auto*) { return coloring.colorize({input}, coding, projection, *info); });
    EXPECT_THAT(picture.at(23, 3), HasRgb(0.5, 1, 0.5));
    EXPECT_EQ(picture.at(24, 3), Pixel());
}

TEST_P(Passes, AViewportQuadCoversTheWholeView)
{
    // The one differing corner pixel gives away a quad that is flipped, shifted or stretched over
    // the padding.
    const Target input = paint([](int x, int y) { return Pixel{x == 47 && y == 39 ? Blue : Red}; });
    renderer->setLighting(false);
    const Picture picture = resultOf([&](auto*) {
        _3PostProcessBase::drawViewportQuad(*info, *input->getOffscreenFramebuffer()->getColorTexture(), MixMode::Copy);
        return Result::Ok;
    });
    EXPECT_THAT(picture.at(0, 0), HasRgb(1, 0, 0));
    EXPECT_THAT(picture.at(47, 39), HasRgb(0, 0, 1));
}

TEST_P(Passes, APassOutlivesItsContext)
{
    const Projection projection = perspective(1, 100);
    const Painter holed = [&](int x, int) { return x == 5 ? Pixel() : Pixel{Red, depthAt(10, projection)}; };
    PostProcessFillGaps3d pass;
    const Picture before = apply(pass, projection, holed, CallerBinds);

    // The renderer is released while its context still exists, then the context goes, and SetUp
    // builds a renderer in the new one. pass lives through this, so whatever it keeps of the old
    // context must be made anew.
    TearDown();
    context.reset();
    context = Yx::GlContext::create(surface);
    SetUp();
    EXPECT_TRUE(apply(pass, projection, holed, CallerBinds).pixels == before.pixels);
}

} // namespace
} // namespace Yx3d
