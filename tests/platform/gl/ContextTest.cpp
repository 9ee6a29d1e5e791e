/*
 * Checks GL contexts on offscreen surfaces and on X11 windows: sharing between threads, resizing,
 * the front buffer, windows that vanish, late deletion and the turn at the driver. Tests of
 * AnySurface run once for each kind of surface and make their own contexts, while those of GlTest
 * start with a context already current. GL calls act on the context current on the calling thread,
 * so a context has to be made current there before anything is drawn or read.
 */
#include "base/Locks.h"
#include "gl/Font.h"
#include "gl/Tgx.h"
#include "support/GlTest.h"
#include "support/OtherProgram.h"
#include "support/Patience.h"
#include "window/X11Surface.h"

#include <atomic>
#include <barrier>
#include <thread>

using namespace Yx;

namespace {

constexpr Rgba8 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

// The clear colour stays set in the context after the call, which the resize test relies on when
// it clears again without naming a colour.
void clearTo(Rgba8 color)
{
    glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Counts from the bottom left, as GL does, and reads whichever buffer is selected for reading at
// the moment.
Rgba8 readPixel(Vec2i at)
{
    Rgba8 pixel;
    glReadPixels(at.x, at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

enum class Kind { Offscreen, Window };

class AnySurface : public testing::TestWithParam<Kind> {
protected:
    // A skip in SetUp keeps the test body from running, so makeSurface is not reached for a window
    // when there is no display.
    void SetUp() override
    {
        if (GetParam() == Kind::Window && !X11Surface::connection())
            GTEST_SKIP() << "no display; gl.WithDisplay runs it on an X server of its own";
    }

    static SmartPtr<Surface> makeSurface(Vec2i size)
    {
        if (GetParam() == Kind::Window)
            return X11Surface::createWindow(size);
        return make<OffscreenSurface>(size);
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, AnySurface, testing::Values(Kind::Offscreen, Kind::Window),
                         [](const auto& test) { return test.param == Kind::Window ? "Window" : "Offscreen"; });

} // namespace

// The texture and the font are made in one context, which ends with the inner block, and then used
// in two others at once. That works only if contexts share their objects and the objects outlive
// the context that made them.
TEST_P(AnySurface, TwoThreadsShareATextureAndAFontWhoseMakerIsGone)
{
    std::optional<Tgx::Texture> texture;
    std::optional<OutlineFont> font;
    {
        const auto maker = GlContext::create(makeSurface({8, 8}));
        ASSERT_TRUE(maker && maker->makeCurrent());
        texture.emplace(1, 1, Tgx::Texture::Format::Rgba, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
        texture->setData(&Green);
        font.emplace(Font{"Verdana", 18});
    }

    // Neither thread draws before both have a context current, so the two really overlap.
    std::barrier bothCurrent(2);
    const auto drawGreenLetter = [&] {
        const auto context = GlContext::create(makeSurface({100, 100}));
        EXPECT_TRUE(context->makeCurrent());
        {
            // Where the driver serves one thread at a time, waiting at the barrier with the turn
            // in hand would keep the other thread from ever arriving.
            const BlockingWait wait;
            bothCurrent.arrive_and_wait();
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        const auto& bar = font->metrics('I');
        for (int frame = 0; frame < 20; ++frame) {
            clearTo(Blue);
            glLoadIdentity();
            // Puts the middle of the bar at the origin, which is pixel 50 of 100. A unit is 50
            // pixels here, so pixel 70 lies about 0.4 units to the right, beside the bar. Without
            // the glLoadIdentity above, the shift would add up from frame to frame.
            glTranslatef(-bar.origin.x - bar.blackBox.x / 2, -bar.blackBox.y / 2, 0);
            font->draw("I");
            EXPECT_EQ(readPixel({50, 50}), Green);
            EXPECT_EQ(readPixel({70, 50}), Blue);
            EXPECT_TRUE(context->swapBuffers());
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    // Declared last, the threads are joined first, before the barrier, the font and the texture
    // that they use are destroyed.
    std::jthread first(drawGreenLetter), second(drawGreenLetter);
}

TEST_P(AnySurface, TheFirstFrameAfterAResizeFillsTheSurface)
{
    const auto surface = makeSurface({20, 10});
    const auto context = GlContext::create(surface);
    ASSERT_TRUE(context->makeCurrent());
    clearTo(Red);
    context->swapBuffers();

    surface->resize({300, 200});
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_EQ(surface->getSize(), Vec2i(300, 200));
    // No colour is given, so red can only come from the clear colour set before the resize. The
    // pixel read is the far corner of 300 x 200, which a buffer of the old 20 x 10 does not have.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(readPixel({299, 199}), Red) << "the context keeps its state";
}

TEST_P(AnySurface, TheFrontBufferKeepsTheLastSwappedFrame)
{
    const auto context = GlContext::create(makeSurface({20, 10}));
    ASSERT_TRUE(context->makeCurrent());
    // The second round tells the latest swapped frame from an older one: green left over from the
    // first would fail.
    for (const Rgba8 color : {Green, Red}) {
        clearTo(color);
        glColor3f(0, 0, 0);
        // Blackens the lower half, rows 0 to 4 of 10. Row 1 must then be black and row 8 coloured,
        // so a frame kept upside down is noticed.
        glRectf(-1, -1, 1, 0);
        context->swapBuffers();
        // Makes the back buffer differ from the front one. Blue inside the scope would mean that
        // the wrong buffer was read, and blue after it shows that reading is back at the back
        // buffer.
        clearTo(Blue);
        {
            const GlContext::ReadFrontBuffer front;
            EXPECT_EQ(readPixel({5, 8}), color);
            EXPECT_EQ(readPixel({5, 1}), (Rgba8{0, 0, 0, 255}));
        }
        EXPECT_EQ(readPixel({5, 8}), Blue);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(AnySurface, HasAlphaAndStencilAndOpenGl41)
{
    const auto context = GlContext::create(makeSurface({4, 4}));
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_TRUE(Tgx::hasVersion(4, 1));
    EXPECT_EQ(Tgx::getInteger(GL_STENCIL_BITS), GlContext::pixelFormat()->stencilBits);
    // Both names of the back buffer have to be accepted on either kind of surface; the glGetError
    // at the end would report a refusal.
    glDrawBuffer(GL_BACK);
    glDrawBuffer(GL_BACK_LEFT);
    // Four different small values show swapped channels, and an alpha of 4 shows that alpha is
    // stored, since a surface without it reads as 255.
    clearTo({1, 2, 3, 4});
    EXPECT_EQ(readPixel({0, 0}), (Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GoneWindow, ItsContextDrawsNoMoreYetStillReleasesWhatItHolds)
{
    if (!X11Surface::connection())
        GTEST_SKIP() << "no display; gl.WithDisplay runs it on an X server of its own";
    const auto window = X11Surface::createWindow({40, 30});
    const auto context = GlContext::create(window);
    ASSERT_TRUE(context && context->makeCurrent());
    auto texture = std::make_optional<Tgx::Texture>(1, 1, Tgx::Texture::Format::Rgba, GL_NEAREST, GL_NEAREST, GL_REPEAT,
                                                    GL_REPEAT);
    const GLuint textureName = texture->getName();
    ASSERT_TRUE(context->swapBuffers());
    bool used = false;
    // Shows first that the callback does run while the window is there, so that its absence
    // further down means something.
    EXPECT_TRUE(window->whileWindowExists([&] { used = true; }) && used);

    destroyWindowAsAnotherProgram(window->getWindowId());
    EXPECT_FALSE(context->makeCurrent());
    EXPECT_TRUE(window->isGone());
    // makeCurrent reports failure, yet the context is current all the same. The texture below
    // needs that to be deleted at once.
    EXPECT_EQ(GlContext::current(), context.get());
    EXPECT_FALSE(context->swapBuffers());
    texture.reset();
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GlContext::releaseCurrent();
    EXPECT_FALSE(context->makeCurrent()) << "nor later";
    EXPECT_EQ(GlContext::current(), context.get());
    used = false;
    // The expression is false only if the call returns false and the callback was not run.
    EXPECT_FALSE(window->whileWindowExists([&] { used = true; }) || used);
    EXPECT_FALSE(GlContext::create(window));
}

TEST_F(GlTest, AFrameIsTopRowFirstAndOutlastsAResize)
{
    // Covers the upper left quarter of 64 x 48. GL counts y upwards, but the frame starts with its
    // top row, hence 0 to 24.
    glRectf(-1, 0, 0, 1);
    EXPECT_EQ(inkBounds(swap()), (Rect{0, 0, 32, 24}));
    surface->resize({10, 10});
    context->makeCurrent();
    // The frame belongs to the last swap and keeps its old size until the next one. Resizing adds
    // nothing to the swap count either.
    EXPECT_EQ(surface->getFrame().size, Vec2i(64, 48));
    EXPECT_EQ(swap().size, Vec2i(10, 10));
    EXPECT_EQ(surface->getSwapCount(), 2u);
}

TEST_F(GlTest, AScopeGivesTheThreadItsContextBack)
{
    const auto other = GlContext::create(make<OffscreenSurface>(Vec2i(1, 1)));
    glEnable(GL_FOG);
    {
        // Fog is off in a new context, so the flag tells which of the two is current.
        const GlContext::Current current(*other);
        EXPECT_FALSE(glIsEnabled(GL_FOG));
    }
    EXPECT_TRUE(glIsEnabled(GL_FOG));
}

TEST_F(GlTest, WhatDiesOnAThreadWithoutContextIsDeletedLater)
{
    auto texture =
        std::make_shared<Tgx::Texture>(1, 1, Tgx::Texture::Format::Rgba, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
    const GLuint textureName = texture->getName();
    // The texture is moved in, which leaves the target as its sole owner: resetting the target
    // ends both.
    auto target = std::make_unique<Tgx::Target>(std::move(texture), nullptr);
    const GLuint framebufferName = target->getName();

    // This thread has no context to delete with, so the names must still exist after it. They go
    // at the next makeCurrent, although the context was current on the main thread throughout.
    std::jthread([&] { target.reset(); }).join();
    EXPECT_TRUE(glIsTexture(textureName) && glIsFramebuffer(framebufferName));
    context->makeCurrent();
    EXPECT_FALSE(glIsTexture(textureName) || glIsFramebuffer(framebufferName));
}

/// Another thread that makes a context current, and afterwards lets go of it.
class OtherDrawer {
public:
    OtherDrawer()
        : m_thread([this] {
              const auto context = GlContext::create(make<OffscreenSurface>(Vec2i(1, 1)));
              EXPECT_TRUE(context && context->makeCurrent());
              m_hasDrawn = GlContext::holdsTurn();
              glClear(GL_COLOR_BUFFER_BIT);
          })
    {}
    bool hasDrawn() const { return m_hasDrawn; }

private:
    // Declared before the thread, so that the flag exists when the thread starts and until it has
    // been joined.
    std::atomic<bool> m_hasDrawn = false;
    std::jthread m_thread;
};

TEST_F(GlTest, ASoftwareDriverServesOneThreadAtATimeAndNoneThatWaits)
{
    if (!GlContext::holdsTurn())
        GTEST_SKIP() << "the driver serves threads at once";
    const OtherDrawer other;
    // Ends as soon as the other thread asks for the turn, and also when it has drawn without it or
    // when patience runs out, so that a failure does not hang the test.
    for (const auto end = patienceEnds();
         !GlContext::isTurnWanted() && !other.hasDrawn() && std::chrono::steady_clock::now() < end;)
        std::this_thread::yield();
    EXPECT_TRUE(GlContext::isTurnWanted()) << "the other thread did not wait for the turn";
    EXPECT_FALSE(other.hasDrawn()) << "two threads had the driver at once";
    {
        // Gives the turn away for the length of the scope. When it ends this thread has the turn
        // again, and its context draws as before.
        const BlockingWait waitingForTheOther;
        for (const auto end = patienceEnds(); !other.hasDrawn() && std::chrono::steady_clock::now() < end;)
            std::this_thread::yield();
        EXPECT_TRUE(other.hasDrawn()) << "the other thread never drew while this one waited";
    }
    EXPECT_TRUE(GlContext::holdsTurn());
    clearTo(Red);
    EXPECT_EQ(readPixel({0, 0}), Red);
}

TEST_F(GlTest, AThreadThatPassesItsTurnLetsTheWaitingOnesGoFirst)
{
    if (!GlContext::holdsTurn())
        GTEST_SKIP() << "the driver serves threads at once";
    const OtherDrawer other;
    // However long the other thread takes to come to the driver: without the turn it would never draw.
    for (const auto end = patienceEnds(); !other.hasDrawn() && std::chrono::steady_clock::now() < end;) {
        std::this_thread::yield();
        GlContext::passTurn();
    }
    EXPECT_TRUE(other.hasDrawn()) << "the other thread never drew while this one passed its turn";
    EXPECT_TRUE(GlContext::holdsTurn());
}

TEST_F(GlTest, OnlyRealEntryPointsHaveAnAddress)
{
    EXPECT_NE(GlContext::getProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(GlContext::getProcAddress("glMakeCoffee"), nullptr);
}

TEST(GlContextDeathTest, WithoutADriverThereIsNoContextAndNoAbort)
{
    // In this style the child runs the test program anew, so it does not inherit a driver that
    // earlier tests have loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto tryWithoutDriver = [] {
        // Has to come before the first use of EGL in the process, as the list of drivers is read
        // from this file.
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json", true);
        const bool gotAny =
            GlContext::pixelFormat() || GlContext::create(make<OffscreenSurface>(Vec2i(1, 1))) || Tgx::hasVersion(1, 0);
        // Exit code 0 means that all three attempts came back empty. _exit skips static
        // destructors and exit handlers, so these cannot change the code.
        _exit(gotAny);
    };
    EXPECT_EXIT(tryWithoutDriver(), testing::ExitedWithCode(0), "");
}
