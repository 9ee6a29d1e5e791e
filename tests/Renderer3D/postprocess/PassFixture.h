/*
 * Feeds hand-painted colours and depths to a rendering pass and reads back what it draws. A test
 * gets its inputs from paint, wraps the call of a pass in a function for resultOf, and checks
 * single pixels of the returned Picture with the matchers. The projection helpers and depthAt turn
 * distances from the eye into window depths to paint. All of this works on the one info and
 * renderer that SetUp connects, and the view size kept in info decides the size of the output.
 */
#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/postprocess/PostProcess.h"
#include "support/GlTest.h"
#include "view3d/material/_3Texture.h"

#include <gmock/gmock.h>

namespace Yx3d {

/// One pixel of a target, with its window depth. The default is background.
struct Pixel {
    Rgba8 color{255, 255, 255, 0};
    float depth = 1;

    bool operator==(const Pixel&) const = default;
};

/// y counts upwards.
struct Picture {
    Vec2i size;
    std::vector<Pixel> pixels;

    // x must stay below size.x, because the check covers just the combined index: in a picture 48
    // wide, (48, 0) reads (0, 1).
    const Pixel& at(int x, int y) const { return pixels.at(size_t(y * size.x + x)); }
};

/// Shares of 1, to within two steps of a byte.
MATCHER_P3(HasRgb, r, g, b, "")
{
    // Alpha takes no part in the comparison.
    const Vec3f shown = Vec3f(arg.color.r, arg.color.g, arg.color.b) / 255;
    *result_listener << "which shows " << shown.x << ", " << shown.y << ", " << shown.z;
    return std::abs(shown.x - r) < 0.008 && std::abs(shown.y - g) < 0.008 && std::abs(shown.z - b) < 0.008;
}

inline auto HasGrey(double grey)
{
    return HasRgb(grey, grey, grey);
}

/// A real renderer without a view, and pictures painted by hand to feed its passes.
class PassFixture : public Yx::GlTest {
protected:
    using Target = SmartPtr<_3RenderTargetHandle>;
    using Painter = std::function<Pixel(int x, int y)>;

    static constexpr Rgba8 White{255, 255, 255, 255}, Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

    void SetUp() override
    {
        GlTest::SetUp();
        // The renderer goes into info before initRenderer receives it. A test may run TearDown and
        // SetUp again: info stays the same object and gets the new renderer.
        renderer = make<GLRender3D>();
        info->setRenderer3D(renderer);
        ASSERT_TRUE(renderer->initRenderer(*info, nullptr));
        setViewSize({48, 40});
    }

    void TearDown() override { EXPECT_EQ(renderer->releaseRenderer(), GL_NO_ERROR); }

    void setViewSize(Vec2i size)
    {
        info->setViewSize(size);
        glViewport(0, 0, size.x, size.y);
    }

    _3RenderTargetManager& targets() const { return *renderer->getRenderTargetManager(); }

    /// 90 degrees wide.
    Projection perspective(float near, float far) const
    {
        const float widthToHeight = float(info->getViewSizeX()) / float(info->getViewSizeY());
        const float span = near - far;
        // Given column by column: x keeps the scale 1, so half the visible width equals the
        // distance, and w becomes -z.
        return {
            Mat4f({1, 0, 0, 0, 0, widthToHeight, 0, 0, 0, 0, (far + near) / span, -1, 0, 0, 2 * far * near / span, 0}),
            near, far};
    }

    /// The depth runs from 0 at the eye to 1 at `far`.
    Projection orthographic(float unitsPerPixel, float far) const
    {
        const Vec2f extent = Vec2f(info->getViewSize()) * unitsPerPixel;
        // The left factor applies first: z is scaled by -2 / far, then moved by -1. With far = 16
        // a distance of 6 gives -0.25, which depthAt turns into 0.375.
        return {Mat4f::scaling({2 / extent.x, 2 / extent.y, -2 / far}) * Mat4f::translation({0, 0, -1}), 0, far};
    }

    static float depthAt(float distance, const Projection& projection)
    {
        const Vec4f clip = projection.matrix.transform({0, 0, -distance, 1});
        return (clip.z / clip.w + 1) / 2;
    }

    Target paint(const Painter& painter) { return paint(info->getViewSize(), painter); }
    Target paint(Vec2i size, const Painter& painter)
    {
        Target target = targets().createRenderTarget("input", size);
        // The framebuffer can be larger than asked for, such as 64 x 64 for 48 x 40. The upload
        // covers it whole, with background in the padding, and the painter is called just for
        // pixels inside size.
        const Vec2i padded = target->getFramebuffer()->getSize();
        std::vector<Rgba8> colors;
        std::vector<float> depths;
        for (int y = 0; y < padded.y; ++y) {
            for (int x = 0; x < padded.x; ++x) {
                const Pixel pixel = x < size.x && y < size.y ? painter(x, y) : Pixel();
                colors.push_back(pixel.color);
                depths.push_back(pixel.depth);
            }
        }
        const auto fill = [&](_3Texture* texture, GLenum format, GLenum type, const void* data) {
            const auto handle = dynamicCast<GLTextureHandle>(texture->getTextureHandle(0));
            glTextureSubImage2D(handle->getTextureName(GLTextureCache::instance()), 0, 0, 0, padded.x, padded.y, format,
                                type, data);
        };
        fill(target->getOffscreenFramebuffer()->getColorTexture(), GL_RGBA, GL_UNSIGNED_BYTE, colors.data());
        fill(target->getOffscreenFramebuffer()->getDepthTexture(), GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        return target;
    }

    enum Binding { CallerBinds, PassBinds };

    /// What `pass(output)` draws into a cleared target of the view's size.
    Picture resultOf(const std::function<Result(_3RenderTargetHandle*)>& pass, Binding binding = CallerBinds)
    {
        const Vec2i size = info->getViewSize();
        // Starts as background, so a pixel that the pass leaves out reads as Pixel().
        const Target output = paint([](int, int) { return Pixel(); });
        {
            // With PassBinds no target is bound here, so the pass has to bind its output itself.
            // The inner block ends this binding before the state is checked.
            const BoundRenderTarget bound(targets(), binding == CallerBinds ? output : nullptr, size);
            EXPECT_EQ(pass(output), Result::Ok);
        }
        // A pass has to leave no framebuffer and no program behind.
        EXPECT_FALSE(targets().hasCurrentFramebuffer());
        EXPECT_EQ(Tgx::getInteger(GL_CURRENT_PROGRAM), 0);

        const BoundRenderTarget bound(targets(), output, size);
        std::vector<Rgba8> colors(size_t(size.x * size.y));
        std::vector<float> depths(colors.size());
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, colors.data());
        glReadPixels(0, 0, size.x, size.y, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        Picture picture{size};
        for (size_t i = 0; i < colors.size(); ++i)
            picture.pixels.push_back({colors[i], depths[i]});
        return picture;
    }

    SmartPtr<Draw3dInfo> info = make<Draw3dInfo>();
    SmartPtr<GLRender3D> renderer;
};

} // namespace Yx3d
