/*
 * Draws through the renderer and reads pixels and depths back, to pin down what each kind of
 * drawing puts where and which state it leaves behind. A test sets its state, draws, and probes
 * places where a broken rule would show another colour. beginDraw clears between attempts, and a
 * PixelSpace gives pixel coordinates while its scope lasts. colorAt and depthAt read single
 * places, while swap yields a whole picture.
 */
#include "Renderer3D/Light.h"
#include "Renderer3D/_3RenderTargetManager.h"
#include "RendererTest.h"
#include "gl/Font.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Transform.h"

using namespace Yx3d;

TEST_F(RendererTest, ALitTexturedMeshStandsBeforeTheBackground)
{
    const auto light = make<Light2>();
    light->direction = {0, std::sqrt(3.0f), 1};
    renderer->loadMatrix(Mat4f::rotation({1, 0, 0}, 1));
    renderer->addLight(light);
    renderer->loadMatrix({});
    renderer->setLightModelAmbient(0, 0, 0);

    const auto appearance = _3Appearance::withColor({0.8f, 0.4f, 0.8f});
    appearance->setTexture(textureOf(2, {Red, Green}));
    appearance->getTexture()->setTextureFunction(_3Texture::MODULATE_WITH_MATERIAL);
    const auto mesh = square(0.25f);
    mesh->setNormalBuffer(_3BufferItem::from(std::vector<Vec3f>(4, {0, 0, 1})));

    renderer->setBlending(MixMode::Alpha);
    renderer->drawGradientBackground({0, 0, 1}, {0, 0, 0});
    renderer->applyAppearance(appearance);
    renderer->drawGeometry(mesh);

    // The light falls in at 60 degrees, wherever the model-view matrix was when it was added.
    EXPECT_THAT(colorAt(20, 32), IsNear(Rgba8{102, 0, 0, 255}));
    // The cosine of 60 degrees halves the material: 0.8 gives 102 where the texture is red, and
    // 0.4 gives 51 where it is green. With the ambient light at 0 nothing adds to that.
    EXPECT_THAT(colorAt(44, 32), IsNear(Rgba8{0, 51, 0, 255}));
    EXPECT_NEAR(depthAt(32, 32), 0.25, 1e-5);
    EXPECT_THAT(colorAt(2, 48), IsNear(Rgba8{0, 0, 192, 0}));
    // The background leaves the depth at 1, so it cannot hide what is drawn after it.
    EXPECT_EQ(depthAt(2, 48), 1);
    EXPECT_FALSE(renderer->isLightingEnabled());
}

TEST_F(RendererTest, ATextureAfterOneThatDiscardsKeepsItsOpaquePixels)
{
    const auto discarding = showing(textureOf(1, {Red})), plain = showing(textureOf(1, {Green}));
    discarding->getTexture()->discardAlphaPixels(true);
    renderer->applyAppearance(discarding);
    renderer->drawGeometry(square());
    // The discarding square leaves no colour at all. Were its setting to outlast it, the green
    // square would vanish too.
    EXPECT_EQ(colorAt(32, 32), Cleared);
    renderer->applyAppearance(plain);
    renderer->drawGeometry(square());
    EXPECT_EQ(colorAt(32, 32), Green);
}

TEST_F(RendererTest, AFramesLastTextureServesTheNextFrameToo)
{
    const auto green = showing(textureOf(1, {Green}));
    // The second frame applies the same appearance after a new beginDraw, so the renderer may not
    // skip it as already in force unless it really is.
    for (int frame = 0; frame < 2; ++frame) {
        renderer->beginDraw(DrawFlag::Clear);
        renderer->applyAppearance(green);
        renderer->drawGeometry(square());
        EXPECT_EQ(colorAt(32, 32), Green);
    }
}

TEST_F(RendererTest, ATextureTransformAndASecondStageLastAsLongAsTheirAppearance)
{
    const auto halves = showing(textureOf(2, {Red, Green}));
    const auto shift = make<_3Transform>();
    shift->setTrafoOut(Mat4f::translation({0.25f, 0, 0}));
    halves->setTextureTransform(shift);
    _3Texture& texture = *halves->getTexture();
    texture.setTexture(1, textureOf(1, {Blue})->getTextureHandle());
    texture.setRGBFunction(1, TextureSettings::ADD, TextureSettings::TEXTURE_COLOR, TextureSettings::PREVIOUS_COLOR);

    renderer->applyAppearance(halves);
    renderer->drawGeometry(square());
    // The shift by a quarter swaps the halves at both probes, as the plain texture further down
    // shows, and the second stage adds blue. Both must end with this appearance.
    EXPECT_EQ(colorAt(20, 32), (Rgba8{0, 255, 255, 255}));
    EXPECT_EQ(colorAt(36, 32), (Rgba8{255, 0, 255, 255}));

    renderer->applyAppearance(showing(textureOf(2, {Red, Green})));
    renderer->drawGeometry(square(-0.5f));
    EXPECT_EQ(colorAt(20, 32), Red);
    EXPECT_EQ(colorAt(36, 32), Green);
}

TEST_F(RendererTest, AGeometryWithAnIndexBeyondItsVerticesIsNotDrawn)
{
    const auto mesh = square();
    // The first triangle has valid indices, and the probe lies in it: one bad index must keep the
    // whole geometry from being drawn.
    mesh->setIndexBuffer(_3BufferItem::from(std::array<uint32_t, 6>{0, 1, 2, 0, 2, 0x0FFF'FFFF}));
    renderer->drawGeometry(mesh);
    EXPECT_EQ(depthAt(44, 20), 1);
}

TEST_F(RendererTest, GeometryIsDrawnOnlyAsFarAsItsArraysReach)
{
    const auto mesh = square();
    mesh->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(4, {0, 0, 255})));
    {
        // While a writer holds the colours the mesh is skipped. The block ends the hold before the
        // next draw.
        const BufferWriter<Rgb8> busy(mesh->getColorBuffer());
        renderer->drawGeometry(mesh);
        EXPECT_EQ(depthAt(20, 44), 1);
    }
    // A start past the end draws nothing, and a count of 1000 is cut to what follows element 3.
    // That is the second triangle, which covers (20, 44) but not (44, 20).
    renderer->drawGeometry(mesh, 7, 3);
    renderer->drawGeometry(mesh, 3, 1000);
    EXPECT_EQ(colorAt(20, 44), Blue);
    EXPECT_EQ(colorAt(44, 20), Cleared);
    EXPECT_TRUE(BufferWriter<Vec3f>(mesh->getVertexBuffer())) << "no lock is left behind";

    mesh->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(2)));
    renderer->setColor(1, 0, 0, 1);
    renderer->drawGeometry(mesh);
    EXPECT_EQ(colorAt(44, 20), Red) << "too few colours count as none";
}

TEST_F(RendererTest, AGeometrysCullingCountsUnlessTheOptionIsOn)
{
    const auto isSeen = [&](CullingMode mode, float mirror) {
        renderer->beginDraw(DrawFlag::Clear);
        // A mirror of -1 reverses the winding, so the square shows its back.
        renderer->loadMatrix(Mat4f::scaling({mirror, 1, 1}));
        const auto mesh = square();
        mesh->setCullingMode(mode);
        renderer->drawGeometry(mesh);
        return depthAt(32, 32) < 1;
    };
    renderer->setBackFaceCulling(false);
    EXPECT_TRUE(isSeen(CullingMode::None, -1) && isSeen(CullingMode::Back, 1) && isSeen(CullingMode::Front, -1));
    EXPECT_FALSE(isSeen(CullingMode::Back, -1) || isSeen(CullingMode::Front, 1));
    // The last square was drawn with front faces culled, and the background meets that state here.
    renderer->drawGradientBackground({1, 0, 0}, {1, 0, 0});
    EXPECT_EQ(colorAt(5, 5).g, 0) << "culled front faces must not take the background with them";

    renderer->setBackFaceCulling(true);
    EXPECT_FALSE(isSeen(CullingMode::None, -1));
}

TEST_F(RendererTest, DashesAlternateBetweenColourAndBlack)
{
    const auto dashes = [&](bool invert, bool fine) {
        renderer->beginDraw(DrawFlag::Clear);
        const PixelSpace pixels(*renderer);
        // 10.5 is the centre of row 10. A dash is 8 pixels long, or 4 when fine, and invert starts
        // with black.
        renderer->drawDashedLine({0, 10.5f, 0}, {24, 10.5f, 0}, {1, 0, 0}, invert, fine);
        std::string row;
        for (int x = 0; x < 24; ++x)
            row += colorAt(x, 10) == Red ? 'r' : colorAt(x, 10) == Black ? '.' : '?';
        return row;
    };
    EXPECT_EQ(dashes(false, false), "rrrrrrrr........rrrrrrrr");
    EXPECT_EQ(dashes(true, true), "....rrrr....rrrr....rrrr");
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(RendererTest, LinesTakeAColourForEachSegmentOrEachPoint)
{
    const PixelSpace pixels(*renderer);
    const std::vector<Vec3f> points{{0, 5.5f, 0}, {20, 5.5f, 0}, {30, 5.5f, 0}, {50, 5.5f, 0}, {60, 5.5f, 0}};
    const std::vector<Vec4f> colors{{1, 0, 0, 1}, {0, 1, 0, 1}};
    // A strip needs a colour for each of the five points; two are too few, so nothing is drawn.
    renderer->drawLines3d(points, colors, LineFlag::Strip);
    EXPECT_EQ(colorAt(10, 5), Cleared);
    // As segments the points pair up, 0 to 20 and 30 to 50, with one colour each. The fifth has no
    // partner and is left out.
    renderer->drawLines3d(points, colors, LineFlag::Segments);
    EXPECT_THAT((std::array{colorAt(10, 5), colorAt(25, 5), colorAt(40, 5), colorAt(55, 5)}),
                testing::ElementsAre(Red, Cleared, Green, Cleared));
}

TEST_F(RendererTest, ABoxsAxesReachFromTheOriginToItsFarSide)
{
    // In x the box lies wholly on one side of the origin, so the red axis runs just that way. In y
    // it surrounds the origin, and the green axis runs both ways.
    renderer->drawBoxWithAxes({-0.75f, -0.25f, -0.5f}, {-0.49f, 0.5f, 0.5f});
    EXPECT_EQ(colorAt(28, 32), Red);
    EXPECT_EQ(colorAt(36, 32), Cleared);
    EXPECT_THAT(colorAt(32, 26), IsNear(Rgba8{0, 178, 0, 255}));
    EXPECT_THAT(colorAt(32, 46), IsNear(Rgba8{0, 178, 0, 255}));
    EXPECT_EQ(colorAt(16, 40), White);
    EXPECT_EQ(renderer->getDepthStencilState(), ZBufMode::Less);
}

TEST_F(RendererTest, ArcsRunClockwiseFromTheTop)
{
    renderer->drawFilledArc2d({32, 32}, 10, {1, 0, 0}, 1, 0, 90);
    renderer->drawArcBand2d({32, 32}, 20, 30, {0, 0, 0}, {0, 0, 1}, 1, 180, 360);
    EXPECT_EQ(colorAt(36, 36), Red);
    // The first three miss the filled quarter by angle or by radius: (40, 40) is 12 from the
    // centre. (56, 32) lies within the band's radii, but at 90 degrees, before its start at 180.
    for (const Vec2i outside : {Vec2i(28, 36), {36, 28}, {40, 40}, {56, 32}})
        EXPECT_EQ(colorAt(outside.x, outside.y), Cleared);
    // 25.5 from the centre is 0.55 of the way from radius 20 to 30, so blue is 0.55 * 255 = 140.
    EXPECT_THAT(colorAt(6, 32), IsNear(Rgba8{0, 0, 140, 255}));
}

TEST_F(RendererTest, ATexturedRectShowsItsPartOnTopAndMirrorsWhenTurnedRound)
{
    const auto texture = textureOf(4, {Red, Green, White, White, Blue, Black, White, White});
    // This yellow lies nearer than depth 0. The 2d form must still show on top of it, and lighting
    // must neither tint the texture nor be left off.
    fill(-0.5f, {1, 1, 0});
    renderer->setLighting(true);
    const PixelSpace pixels(*renderer);
    renderer->drawTexturedRect2d(texture, {0, 0, 2, 2}, {0, 20, 20, 0}, 1);
    // Left is 60 and right is 40, so the part runs leftwards and its red column shows at 55.
    renderer->drawTexturedRect2d(texture, {0, 0, 2, 2}, {60, 20, 40, 0}, 1);
    EXPECT_THAT((std::array{colorAt(5, 5), colorAt(15, 5), colorAt(5, 15), colorAt(55, 5)}),
                testing::ElementsAre(Red, Green, Blue, Red));
    EXPECT_TRUE(renderer->isLightingEnabled());

    renderer->drawTexturedRect(texture, {0, 40, 40, 60, 0.0f}, 1);
    EXPECT_EQ(colorAt(5, 45), (Rgba8{255, 255, 0, 255})) << "this form is hidden by what is nearer";
    renderer->drawTexturedRect(texture, {0, 40, 40, 60, -0.75f}, 1);
    EXPECT_EQ(colorAt(5, 45), Red);
}

TEST_F(RendererTest, APictureGoesFromATargetToTheScreenToATexture)
{
    auto& targets = *renderer->getRenderTargetManager();
    const auto target = targets.createRenderTarget("larger than the view", Size * 2);
    targets.bindRenderTarget(target, Size * 2);
    renderer->beginDraw(DrawFlag::Clear);
    renderer->drawRect({0, 1, 1, 0, 0}, {1, 0, 0}, 1);
    renderer->drawRenderTargetToScreen(*info, target);
    // swap counts rows from the top, so row 30 lies just above the middle, in the upper right
    // quarter that was painted.
    EXPECT_EQ(swap().at(33, 30), Red);
    EXPECT_EQ(swap().at(30, 30), Cleared);

    const auto tooSmall = textureOf(1, {Green}), copy = iOffscreenFramebuffer3D::createFbTexture(Size);
    // A texture of another size than the view is left as it was, so it still shows green at the
    // end.
    renderer->copyFramebufferToTexture(tooSmall.get());
    renderer->copyFramebufferToTexture(copy.get());
    renderer->beginDraw(DrawFlag::Clear);
    const PixelSpace pixels(*renderer);
    renderer->drawTexturedRect(copy, Rect{0, 32, 32, 0}, 1);
    renderer->drawTexturedRect(tooSmall, Rect{40, 32, 60, 0}, 1);
    EXPECT_EQ(colorAt(24, 24), Red);
    EXPECT_EQ(colorAt(50, 24), Green);
}

TEST_F(RendererTest, TheBackgroundFollowsItsMode)
{
    renderer->setBackgroundTopColor({1, 0, 0});
    renderer->setBackgroundBottomColor({0, 1, 0});
    info->setCamera(make<OrthoCamera>());
    const auto bottomIn = [&](BackgroundMode mode) {
        renderer->beginDraw(DrawFlag::Clear);
        renderer->setBackgroundMode(mode);
        renderer->drawBackground();
        return colorAt(5, 0);
    };
    EXPECT_THAT(bottomIn(BackgroundMode::Gradient), IsNear(Rgba8{1, 254, 0, 0}));
    EXPECT_THAT(bottomIn(BackgroundMode::Environment), IsNear(Rgba8{1, 254, 0, 0})) << "no panorama in parallel";
    EXPECT_EQ(bottomIn(BackgroundMode::Uniform), (Rgba8{255, 0, 0, 0}));
    EXPECT_EQ(Tgx::getInteger(GL_CURRENT_PROGRAM), 0);
}

TEST_F(RendererTest, TextCoversItsExtentInBothKindsOfFont)
{
    constexpr std::string_view Text = "H\xE4g";
    const auto inkOf = [&](const auto& draw) {
        renderer->beginDraw(DrawFlag::Clear);
        renderer->drawGradientBackground({}, {});
        draw();
        const Rect ink = inkBounds(swap());
        // Turned to count upwards, like the extents, which are measured from the baseline at 20.
        return Rect{ink.left, Size.y - ink.top, ink.right, Size.y - ink.bottom};
    };

    renderer->set2DFont(renderer->create2DFont({"Verdana", 20}));
    const Rect extent = renderer->get2DFont()->getTextExtent(Text);
    Rect ink = inkOf([&] { renderer->drawTextAtPixel(Text, {0, 20}, {1, 0, 0}); });
    EXPECT_EQ(ink.left, renderer->get2DFont()->getGlyphOrigin('H').x);
    EXPECT_EQ(ink.bottom, 20 + extent.bottom);
    EXPECT_NEAR(ink.top, 20 + extent.top, 1);
    EXPECT_NEAR(ink.right, extent.right - 1, 2);

    renderer->set3DFont(renderer->create3DFont({"Verdana", 18}));
    const TextExtent ems = renderer->get3DFont()->getTextExtent(Text);
    const PixelSpace pixels(*renderer);
    // This font's extent is in ems, so widths scale with 30 and heights with 40.
    ink = inkOf([&] { renderer->drawText3dRGB(Text, {0, 20, 0}, {1, 0, 0}, 30, 40); });
    EXPECT_NEAR(ink.bottom, 20 + 40 * ems.bottom, 1);
    EXPECT_NEAR(ink.top, 20 + 40 * ems.top, 1.5);
    EXPECT_NEAR(ink.right, 30 * ems.width - 2, 2);
}

TEST_F(RendererTest, AFontThatCannotBeMadeDrawsNothing)
{
    // Size 0 still yields an object, so drawing and measuring have to cope with a font that is not
    // ready.
    const auto font = renderer->create2DFont({"Verdana", 0});
    renderer->set2DFont(font);
    renderer->drawTextAtPixel("text", {5, 5}, {});
    EXPECT_FALSE(font->isReady());
    EXPECT_EQ(font->getTextExtent("text"), Rect());
}
