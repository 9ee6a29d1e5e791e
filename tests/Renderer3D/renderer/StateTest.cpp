/*
 * Tests the render state that GLRender3D keeps: depth and blend modes, the stencil mask, lights,
 * error logging, capabilities and picking. Tests usually set a state, draw over the whole view or
 * its middle, and read back pixels or the driver's own state. The pixel (5, 5) lies outside the
 * middle square and (32, 32) inside it. PickTest adds scene nodes and a selection pass whose hits
 * are read after finishDraw.
 */
#include "Renderer3D/Light.h"
#include "RendererTest.h"
#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "model/AppInterface.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Object.h"

using namespace Yx3d;
using testing::ElementsAre;

TEST_F(RendererTest, DepthModesDecideWhatIsDrawnAndWritten)
{
    struct Case {
        int mode;
        float z;
        bool drawn, written;
    };
    // Red lies at depth 0 when green is drawn at z, so 0.5 is behind it and -0.5 in front. Off
    // draws without writing depth, and Keep retains the Less set just before it.
    for (const Case& test : {Case{ZBufMode::Off, 0.5f, true, false},
                             {ZBufMode::Always, 0.5f, true, true},
                             {ZBufMode::LessNoWrite, -0.5f, true, false},
                             {ZBufMode::Less, -0.5f, true, true},
                             {ZBufMode::Less, 0, false, false},
                             {ZBufMode::EqualNoWrite, -0.5f, false, false},
                             {ZBufMode::GreaterEqualNoWrite, 0.5f, true, false},
                             {ZBufMode::NoWrite, 0.5f, false, false},
                             {ZBufMode::LessEqualNoWrite, 0, true, false},
                             {ZBufMode::Keep, -0.5f, true, true}}) {
        SCOPED_TRACE(test.mode);
        renderer->beginDraw(DrawFlag::Clear);
        // A clear obeys the depth write mask, so beginDraw must turn writing on again after a case
        // that ended in a mode without writes.
        ASSERT_EQ(depthAt(5, 5), 1) << "whatever the mode before";
        renderer->applyDepthStencilState(ZBufMode::Less);
        fill(0, {1, 0, 0});
        renderer->applyDepthStencilState(test.mode);
        fill(test.z, {0, 1, 0});
        EXPECT_EQ(colorAt(5, 5), test.drawn ? Green : Red);
        EXPECT_NEAR(depthAt(5, 5), test.written ? test.z : 0, 1e-5);
    }
}

TEST_F(RendererTest, MixModesCombineWithTheFrame)
{
    renderer->applyDepthStencilState(ZBufMode::Off);
    const auto redAfter = [&](const auto& blend) {
        // Copy puts red 0.4 and alpha 0.5 into the frame unmixed, so each mode starts from the
        // same pixel.
        renderer->setBlending(MixMode::Copy);
        fill(0, {0.4f, 0, 0}, 0.5f);
        blend();
        fill(0, {0.6f, 0, 0}, 0.25f);
        return colorAt(5, 5).r / 255.0;
    };
    // The source is red 0.6 with alpha 0.25. Alpha gives 0.6 * 0.25 + 0.4 * 0.75 = 0.45, and
    // AddByFrameAlpha gives 0.6 * 0.5 + 0.4 = 0.7. The last mode is no known one and acts like a
    // copy.
    for (const auto& [mode, red] : std::map<uint32_t, double>{{MixMode::Multiply, 0.24},
                                                              {MixMode::MultiplyTwice, 0.48},
                                                              {MixMode::Add, 1},
                                                              {MixMode::Alpha | 0x80, 0.45},
                                                              {MixMode::Invisible, 0.4},
                                                              {MixMode::AddByFrameAlpha, 0.7},
                                                              {0x7000'0000, 0.6}})
        EXPECT_NEAR(redAfter([&] { renderer->setBlending(mode); }), red, 0.01) << std::hex << mode;
    // The constant weight replaces the source alpha: 0.6 * 0.75 + 0.4 * 0.25 = 0.55.
    EXPECT_NEAR(redAfter([&] { renderer->setBlendFunc(0.75f); }), 0.55, 0.01);
}

TEST_F(RendererTest, StateIsSentOnlyOnAChangeAndIsReadAgainAfterAPop)
{
    renderer->setNormalize(true);
    // Changed behind the renderer's back, so its record still says enabled and the next call has
    // nothing to send.
    glDisable(GL_NORMALIZE);
    renderer->setNormalize(true);
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE)) << "no second call";

    const auto green = showing(textureOf(1, {Green}));
    {
        const ScopedAttribs attribs(*renderer);
        renderer->setLighting(true);
        renderer->applyAppearance(green);
    }
    // Normalize was recorded as on before the push, so reading false here shows that the record
    // was refreshed from the driver after the pop.
    EXPECT_FALSE(renderer->isLightingEnabled() || renderer->isNormalizeEnabled());
    renderer->applyAppearance(green);
    renderer->drawGeometry(square());
    EXPECT_EQ(colorAt(32, 32), Green) << "the pop had taken the texture away";
}

TEST_F(RendererTest, AStencilMaskKeepsASurfaceOut)
{
    ASSERT_TRUE(renderer->beginStencilMask());
    renderer->applyDepthStencilState(ZBufMode::Off);
    renderer->drawGeometry(square());
    // The mask pass leaves colour writes off, which is why the square itself never shows; they
    // must come back on before the red fill.
    renderer->setColorMask(true, true, true, true);
    // Red is kept out of the square and erases the mask there in the same draw, so the green fill
    // that follows reaches the middle.
    renderer->applyDepthStencilState(ZBufMode::Off | ZBufMode::OutsideMaskErasing);
    fill(0, {1, 0, 0});
    EXPECT_EQ(colorAt(32, 32), Cleared);
    EXPECT_EQ(colorAt(5, 5), Red);
    fill(0, {0, 1, 0});
    EXPECT_EQ(colorAt(32, 32), Green) << "the first surface used the mask up";
    renderer->clearStencil();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(RendererTest, ThereIsRoomForEightLights)
{
    std::vector<SmartPtr<Light2>> lights;
    // Lights 0 to 7 take the eight slots and the ninth gets none, so updating it below changes
    // nothing.
    for (int i = 0; i < 9; ++i)
        renderer->addLight(lights.emplace_back(make<Light2>()));
    lights[1]->active = false;
    renderer->updateLight(lights[1]);
    renderer->removeLight(lights[2]);
    renderer->updateLight(lights[8]);
    const auto enabled = [] {
        std::string flags;
        for (int i = 0; i < 8; ++i)
            flags += glIsEnabled(GL_LIGHT0 + i) ? 'x' : '-';
        return flags;
    };
    EXPECT_EQ(enabled(), "x--xxxxx");
    // The removed light freed slot 2, which goes to the ninth light. Slot 1 stays dark because its
    // inactive light still holds it.
    renderer->addLight(lights[8]);
    EXPECT_EQ(enabled(), "x-xxxxxx");
    renderer->disableAllLights();
    EXPECT_EQ(enabled(), "--------");
}

TEST_F(RendererTest, ASceneLightProgramsItselfOnlyAfterAChange)
{
    const auto read = [](GLenum name) {
        std::array<float, 4> values{};
        glGetLightfv(GL_LIGHT3, name, values.data());
        return values;
    };
    Light light;
    light.setLightIndex(3);
    light.draw3d(*info);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    // OpenGL returns the position in eye space; the identity matrix leaves it as it was set. A w
    // of 0 makes the light directional.
    EXPECT_THAT(read(GL_POSITION), ElementsAre(-50, -50, 100, 0));

    // A new mode alone does not count as a change, so w stays 0 until the new colour makes draw3d
    // program the light again. Then the mode shows in w = 1, while the diffuse value stays 0.7.
    light.setLightMode(Light::Enable);
    light.draw3d(*info);
    EXPECT_EQ(read(GL_POSITION)[3], 0);
    light.setDiffuseColor({1, 0, 0, 1});
    light.draw3d(*info);
    EXPECT_EQ(read(GL_POSITION)[3], 1);
    EXPECT_THAT(read(GL_DIFFUSE), ElementsAre(0.7f, 0.7f, 0.7f, 1)) << "the mode leaves the colours out";
}

TEST_F(RendererTest, AFramesErrorIsLoggedOnceWithItsFlags)
{
    std::vector<std::string> lines;
    const LogListener listener([&](LogLevel, const String& line) { lines.push_back(line.utf8()); });
    for (const bool faulty : {true, false}) {
        renderer->beginDraw(DrawFlag::Interactive | DrawFlag::Selection);
        // GL_TRIANGLES is no capability, so this raises GL_INVALID_ENUM (0x0500), which stays
        // pending until finishDraw asks for it.
        if (faulty)
            glEnable(GL_TRIANGLES);
        renderer->finishDraw();
    }
    EXPECT_THAT(lines, ElementsAre(testing::EndsWith(": GLRender3D::finishDraw(): OpenGL error 0x00000500 during "
                                                     "rendering frame with flags 0x00000120: invalid enumerant")));
    EXPECT_EQ(renderer->getDrawBeginFlags(), 0);
}

TEST_F(RendererTest, ItWorksAgainInANewContext)
{
    const auto green = showing(textureOf(1, {Green}));
    for (int life = 0; life < 2; ++life) {
        renderer->drawBackground();
        renderer->applyAppearance(green);
        renderer->drawGeometry(square(0.5f));
        EXPECT_EQ(colorAt(32, 32), Green);
        EXPECT_NEAR(depthAt(32, 32), 0.5, 1e-5);

        // The renderer must let go of its resources while the old context still exists. The same
        // appearance is then used in the new one, so its texture has to be uploaded again. After
        // the last round SetUp leaves a live renderer for the final TearDown.
        TearDown();
        context = Yx::GlContext::create(surface);
        SetUp();
    }
}

TEST_F(RendererTest, ASettingCanForbidFramebuffers)
{
    renderer->setSuperSamplingLevel(2);
    EXPECT_EQ(renderer->getSuperSamplingLevel(), 2);

    const auto forbid = [](int mask) {
        Yx::theApp()->set(Yx::AppInterface::CapabilityMask, mask);
        GLRender3D::initStaticCapabilities();
    };
    // The capabilities are static and outlive this test, so the mask has to be lifted however the
    // test ends.
    const Yx::OnScopeExit allowAgain([&] { forbid(0); });
    forbid(2);
    renderer->setSuperSamplingLevel(3);
    EXPECT_FALSE(renderer->isSuperSampling() || renderer->isPostProcessingAvailable());
    // The request for level 3 is refused and the factor is still 4.
    EXPECT_EQ(renderer->getSuperSamplingFactor(), 4u);
    EXPECT_TRUE(renderer->supportsNonPowerOfTwoTextures());
}

TEST_F(RendererTest, HugeTargetsAreRefused)
{
    EXPECT_TRUE(renderer->canAllocateScreenTexture() && renderer->canAllocateScreenTargets(2));
    EXPECT_FALSE(renderer->canAllocateScreenTargets(1000));
    std::array<GLint, 2> limit{};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limit.data());
    // Level 2 enlarges each side four times. With a limit of 16384, a width of 4096 just fits and
    // 4097 would need 16388.
    EXPECT_TRUE(renderer->fitsMaxViewport(2, limit[0] / 4, 100));
    EXPECT_FALSE(renderer->fitsMaxViewport(2, limit[0] / 4 + 1, 100));
}

namespace {

class PickTest : public RendererTest {
protected:
    static SmartPtr<_3Object> nodeAt(float z)
    {
        auto node = make<_3Object>();
        const auto data = make<_3GeoContainer>();
        data->setGeometry(square(z));
        node->setData(data);
        return node;
    }

    /// Returns the indices that the names were given.
    std::vector<uint32_t> pick(unsigned room, std::initializer_list<_3Object*> nodes)
    {
        renderer->setSelectionBufferSize(room);
        renderer->beginDraw(DrawFlag::Selection);
        std::vector<uint32_t> indices;
        for (_3Object* node : nodes) {
            indices.push_back(renderer->loadPickName(node));
            renderer->drawObject(*node);
            // Plain geometry and rectangles are drawn under the node's name but must not count.
            // They lie nearer than the nodes, so a hit from them would show a depth of 0.05.
            renderer->drawGeometry(square(-0.9f));
            fill(-0.9f, {});
        }
        renderer->finishDraw();
        return indices;
    }

    // The last node lies beyond the far plane at 1, so it is clipped and gives no hit.
    SmartPtr<_3Object> near = nodeAt(-0.5f), far = nodeAt(0.5f), outside = nodeAt(2);
};

} // namespace

TEST_F(PickTest, HitsNameTheirObjectsAndOnlyObjectsCount)
{
    // An index may repeat and is not the position in the hit list: the second and third node both
    // get 1. A hit therefore carries its object as well as its index.
    EXPECT_THAT(pick(5, {far, far, near, far, outside}), ElementsAre(0, 1, 1, 3, 3));
    const auto hits = renderer->getSelectionHits();
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[2].object, near.get());
    EXPECT_EQ(hits[2].index, 1u);
    // Hit depths run from 0 to 1 over the full integer range, so z = -0.5 becomes (-0.5 + 1) / 2 =
    // 0.25.
    EXPECT_NEAR(hits[2].depth / double(UINT32_MAX), 0.25, 1e-5);
    EXPECT_EQ(hits[3].object, far.get());
    EXPECT_EQ(hits[3].index, 3u);
    EXPECT_EQ(colorAt(32, 32), Cleared);
}

TEST_F(PickTest, AnOverflowKeepsTheHitsThatFit)
{
    // The room is counted in hits: the first far node and the near one fill it, and the last is
    // dropped.
    pick(2, {far, near, far});
    const auto hits = renderer->getSelectionHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].object, near.get());
}
