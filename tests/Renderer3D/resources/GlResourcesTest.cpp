/*
 * Tests the OpenGL objects below the renderer: textures and their cache, render targets, shader
 * programs and combiner settings. Most tests run in the context made by GlTest and compare the
 * driver's answers with what the wrappers report. Texture names belong to the cache, which queues
 * deletions until it is flushed with the context current. Render targets form a stack in their
 * manager, so the order of binding and unbinding decides where drawing goes.
 */
#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/GLTextureSettings.h"
#include "Renderer3D/GlFramebuffer3D.h"
#include "Renderer3D/GlState.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "Renderer3D/_3BufferManager.h"
#include "Renderer3D/_3RenderTargetManager.h"
#include "gl/Exception.h"
#include "storage/Image.h"
#include "support/GlTest.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {
namespace {

class GlResources : public Yx::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_EQ(_3BufferManager::init(), Result::Ok);
        ASSERT_EQ(Yx::GlContext::current(), context.get()) << "the start-up check must give the context back";
    }

    static void clearTo(float red)
    {
        glClearColor(red, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static int redOf(_3RenderTargetHandle* target)
    {
        return target->getOffscreenFramebuffer()->copyColorBuffer()->pixels().back().r;
    }

    SmartPtr<GLTextureCache> cache = GLTextureCache::acquire(0);
    SmartPtr<_3RenderTargetManager> targets = make<_3GlRenderTargetManager>();
};

TEST(StartUp, AFailedCheckIsRemembered)
{
    // This style starts the test program anew for the child, so init has not yet run there and the
    // changed environment stays out of the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto checkTwiceWithoutDriver = [] {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "", 1);
        const bool failsTwice =
            _3BufferManager::init() == Result::NoOpenGl && _3BufferManager::init() == Result::NoOpenGl;
        // Leaves at once, without exit handlers. The code is 0 only if both calls fail and a
        // manager can still be had afterwards.
        _exit(failsTwice && _3BufferManager::the() ? 0 : 1);
    };
    EXPECT_EXIT(checkTwiceWithoutDriver(), testing::ExitedWithCode(0), "");
}

TEST(Extensions, NamesMatchAsSubstrings)
{
    YXGLExtensionManager table;
    // The second name has a 2 at its end and still counts as vertex array range. The third shares
    // only its start with the combine extension, so that flag stays off.
    table.initialize("GL_ARB_multitexture GL_NV_vertex_array_range2 GL_EXT_texture_env_dot3");
    EXPECT_TRUE(table.multitexture && table.vertexArrayRange && table.textureEnvDot3);
    EXPECT_FALSE(table.framebufferObject || table.textureEnvCombine);
}

TEST_F(GlResources, OnlyATextureWithoutMipmapsKeepsAnOddSize)
{
    const Yx::Image image(300, 200);
    EXPECT_EQ(GLTextureHandle(image, TextureFlag::NoMipmaps).getLevelSize(), Vec2i(300, 200));
    EXPECT_EQ(GLTextureHandle(image, TextureFlag::NoMipmaps).getLevelCount(), 1u);

    const GLTextureHandle mipmapped(image, TextureFlag::None);
    // With mipmaps each side goes up to the next power of two. Halving 512 down to 1 gives ten
    // levels.
    EXPECT_EQ(mipmapped.getLevelSize(), Vec2i(512, 256));
    EXPECT_EQ(mipmapped.getLevelCount(), 10u);
    EXPECT_EQ(image.getSize(), Vec2i(300, 200));

    const int limit = GLTextureManager::getMaxTextureSize();
    EXPECT_EQ(GLTextureHandle(Yx::Image(limit + 1, 1), TextureFlag::NoMipmaps).getLevelSize(), Vec2i(limit, 1));
    // This switch is static, so it is set back below for the tests that follow.
    GLTextureManager::setSupportsNonPowerOfTwo(false);
    EXPECT_EQ(GLTextureHandle(image, TextureFlag::NoMipmaps).getLevelSize(), Vec2i(512, 256));
    GLTextureManager::setSupportsNonPowerOfTwo(true);
}

TEST_F(GlResources, PackedRowsReachTheDriverUnskewed)
{
    const std::vector<Rgba8> pixels{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    for (const auto& [format, lastTexel] : {std::pair{Yx::ImageFormat::ColorAlpha, Rgba8{13, 14, 15, 16}},
                                            {Yx::ImageFormat::Color, {13, 14, 15, 255}},
                                            {Yx::ImageFormat::Grey, {13, 0, 0, 255}},
                                            {Yx::ImageFormat::Alpha, {0, 0, 0, 16}}}) {
        // Rows of two pixels take 6 bytes in Color and 2 in Grey or Alpha. At the default
        // alignment of 4 the driver would look for the second row too late, and the last texel
        // would show it.
        GLTextureHandle handle(Yx::Image(2, 2, format, pixels.data()), TextureFlag::None);
        std::array<Rgba8, 4> texels;
        glGetTextureImage(handle.getTextureName(cache), 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof texels, texels.data());
        EXPECT_EQ(texels.back(), lastTexel);
    }
    // The upload has to put the alignment and the binding back, or later uploads and draws would
    // inherit them.
    EXPECT_EQ(Tgx::getInteger(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(Tgx::getInteger(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(GlResources, ATextureReleasedOnAnotherThreadIsDeletedAtTheNextFlush)
{
    auto handle = make<GLTextureHandle>(Yx::Image(2, 2), TextureFlag::None);
    const GLuint first = handle->getTextureName(cache);
    EXPECT_EQ(handle->getTextureName(cache), first);
    // Four bytes per texel: 2 * 2 * 4 = 16 for the base level and 4 for the single texel of its
    // mipmap.
    EXPECT_EQ(cache->getTotalBytes(), 20u);

    // The handle drops its name but stays usable, so the next request creates a second texture
    // while the first waits for deletion.
    GLTextureCache::remove(handle);
    const GLuint second = handle->getTextureName(cache);
    // The new thread has no current context, so its flush cannot delete anything. The entry leaves
    // the cache at once, and both names stay queued for a flush on the main thread.
    std::jthread([&] {
        handle.reset();
        cache->flushPendingDeletes();
    }).join();
    EXPECT_EQ(cache->getEntryCount(), 0u);
    EXPECT_TRUE(glIsTexture(first) && glIsTexture(second));
    cache->flushPendingDeletes();
    EXPECT_FALSE(glIsTexture(first) || glIsTexture(second));
}

TEST_F(GlResources, UnbindingReturnsToTheTargetBelow)
{
    const Vec2i size(6, 5);
    const auto a = targets->createRenderTarget("a", size);
    targets->bindRenderTarget(a, size);
    targets->bindRenderTarget(a, size);
    const auto b = targets->createRenderTarget("b", size);
    {
        const BoundRenderTarget bound(*targets, b, size);
        clearTo(0.2f);
    }
    // The inner scope has ended and a is current again, so this clear must not touch b, which
    // keeps 0.2 * 255 = 51.
    clearTo(1);
    EXPECT_EQ(redOf(a), 255);
    EXPECT_EQ(redOf(b), 51);

    targets->bindRenderTarget(b, size);
    targets->bindRenderTarget(a, size);
    // The release also takes a out of the stack below b, where it is still bound from the start.
    // That is why unbinding b leaves nothing bound and the driver at framebuffer 0.
    EXPECT_TRUE(targets->releaseRenderTarget(a));
    EXPECT_FALSE(targets->releaseRenderTarget(a));
    EXPECT_EQ(targets->getCurrentFramebuffer(), b->getFramebuffer());
    targets->unbindRenderTarget(b);
    EXPECT_FALSE(targets->hasCurrentFramebuffer());
    EXPECT_EQ(Tgx::getInteger(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(GlResources, BindingAtAnotherSizeResizesTheSameTextures)
{
    const auto target = targets->createRenderTarget("target", {6, 5}, 2, true, true);
    const SmartPtr<_3Texture> color = target->getOffscreenFramebuffer()->getColorTexture(1);
    // A height of 0 is raised to 1. The texture objects stay the same, so whoever holds one sees
    // the new size.
    const BoundRenderTarget bound(*targets, target, {30, 0});

    EXPECT_EQ(target->getOffscreenFramebuffer()->getColorTexture(1), color);
    EXPECT_EQ(color->getTextureHandle(0)->getLevelSize(), Vec2i(30, 1));
    EXPECT_TRUE(target->getFramebuffer()->isValid());
    EXPECT_EQ(Tgx::getInteger(GL_STENCIL_BITS), 8);
    // Beside the two colour textures there is just one more entry, so none of the old size is left
    // in the cache.
    EXPECT_EQ(cache->getEntryCount(), 3u);
}

TEST_F(GlResources, EveryChoiceOfAttachmentsIsComplete)
{
    for (const bool depth : {false, true})
        for (const bool stencil : {false, true})
            EXPECT_TRUE(targets->createRenderTarget("target", {4, 4}, 1, depth, stencil)->getFramebuffer()->isValid());

    const auto framebuffer = make<GlOffScreenFramebuffer3D>(Vec2i(4, 4));
    // A framebuffer without attachments is incomplete, and the calls below make the same object
    // valid. The second asks for uncommon bit counts, which must still end in a format the driver
    // accepts.
    EXPECT_FALSE(framebuffer->isValid());
    for (const auto& [depthBits, stencilBits] : {std::pair{24, 0}, {20, 3}}) {
        framebuffer->createDepthStencilBuffers(depthBits, stencilBits);
        EXPECT_TRUE(framebuffer->isValid());
    }
}

TEST_F(GlResources, AProgramThatFailsToBuildCanBeBuiltAgain)
{
    FullScreenQuadShaderProgram program;
    // All three failed attempts use the same object. The first two throw, while the compute stage
    // shows only in isInitialised, and none may leave anything that spoils the real build below.
    EXPECT_THROW(program.build({"Shader_Missing_FRG"}), Tgx::Exception);
    EXPECT_THROW(program.build({"Shader_CoordColoringXYZ_FRG"}), Tgx::Exception);
    program.initShaderProgram({{"", GL_COMPUTE_SHADER}}, GL_POINTS);
    EXPECT_FALSE(program.isInitialised());

    program.build({"Shader_BlendTexture2D_FRG"});
    EXPECT_EQ(program.getGeometry()->getVertexCount(), 4u);
    EXPECT_EQ(Tgx::getInteger(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(GlResources, SettingsProgramTheCombinerOfTheirUnit)
{
    const auto environment = [](GLenum parameter) {
        GLint value = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, parameter, &value);
        return value;
    };
    GlState state;
    state.readFromGl();
    using S = TextureSettings;
    const auto settings = make<GLTextureSettings>();
    settings->setRGBFunction(S::ADD, S::TEXTURE_COLOR, S::PREVIOUS_ONE_MINUS_COLOR);
    // This call replaces the function and the first source. The second operand is no known value,
    // so that source keeps PREVIOUS_ONE_MINUS_COLOR from the call before.
    settings->setRGBFunction(S::SUBTRACT, S::PRIMARY_ALPHA, S::OPERAND(15));
    settings->setALPHAFunction(S::MODULATE, S::TEXTURE_ALPHA, S::PRIMARY_ONE_MINUS_ALPHA);
    // Leaves unit 1 active, which the queries below rely on, since glGetTexEnviv reads the active
    // unit.
    settings->apply(1, state);

    EXPECT_EQ(Tgx::getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    for (const auto& [parameter, value] : {std::pair{GL_TEXTURE_ENV_MODE, GL_COMBINE},
                                           {GL_COMBINE_RGB, GL_SUBTRACT},
                                           {GL_SOURCE0_RGB, GL_PRIMARY_COLOR},
                                           {GL_OPERAND0_RGB, GL_SRC_ALPHA},
                                           {GL_SOURCE1_RGB, GL_PREVIOUS},
                                           {GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR},
                                           {GL_COMBINE_ALPHA, GL_MODULATE},
                                           {GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR},
                                           {GL_OPERAND1_ALPHA, GL_SRC_ALPHA}})
        EXPECT_EQ(environment(parameter), value) << parameter;
}

} // namespace
} // namespace Yx3d
