#pragma once

#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "window/OffscreenSurface.h"

#include <gtest/gtest.h>
#include <ostream>

namespace Kw_1_1 {

inline void PrintTo(const Rgba8& color, std::ostream* out)
{
    *out << '(' << +color.r << ", " << +color.g << ", " << +color.b << ", " << +color.a << ')';
}

inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << '(' << rect.left << ", " << rect.top << ") to (" << rect.right << ", " << rect.bottom << ')';
}

} // namespace Kw_1_1

namespace Yx {

/// The smallest rectangle around the pixels that are not black.
inline Rect inkBounds(const Frame& frame)
{
    Rect ink{frame.size.x, frame.size.y, 0, 0};
    for (int y = 0; y < frame.size.y; ++y)
        for (int x = 0; x < frame.size.x; ++x)
            if (const Rgba8 pixel = frame.at(x, y); pixel.r || pixel.g || pixel.b)
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
    return ink.width() > 0 ? ink : Rect();
}

/// A test whose thread has a context on a cleared off-screen surface. It fails if it leaves a GL error behind.
class GlTest : public testing::Test {
protected:
    explicit GlTest(Vec2i size = {64, 48}) : surface(make<OffscreenSurface>(size)) {}

    void SetUp() override
    {
        ASSERT_TRUE(context && context->makeCurrent()) << "no usable OpenGL";
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    void TearDown() override
    {
        if (GlContext::current()) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }

    Frame swap()
    {
        context->swapBuffers();
        return surface->getFrame();
    }

    SmartPtr<OffscreenSurface> surface;
    std::unique_ptr<GlContext> context = GlContext::create(surface);
};

} // namespace Yx
