/*
 * Gives the renderer tests a ready GLRender3D on a small surface, with helpers that draw simple
 * shapes and read back single pixels. SetUp connects info, surface and renderer, starts a cleared
 * frame and turns lighting off, so colours arrive as given. With both matrices left as the
 * identity, coordinates from -1 to 1 span the view. TearDown releases the renderer and fails the
 * test if that reports an OpenGL error.
 */
#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/_3BufferManager.h"
#include "storage/Image.h"
#include "support/GlTest.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Geometry.h"

#include <gmock/gmock.h>

namespace Yx3d {

// Cleared differs from White only in its alpha, which tells an untouched pixel from a white one.
inline constexpr Rgba8 Cleared{255, 255, 255, 0}, Black{0, 0, 0, 255}, White{255, 255, 255, 255};
inline constexpr Rgba8 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

/// To within two steps in each channel.
MATCHER_P(IsNear, color, "")
{
    return std::max({std::abs(arg.r - color.r), std::abs(arg.g - color.g), std::abs(arg.b - color.b),
                     std::abs(arg.a - color.a)}) <= 2;
}

/// A renderer without a view, inside a cleared frame. Both matrices start as the identity.
class RendererTest : public Yx::GlTest {
protected:
    static constexpr Vec2i Size{64, 64};

    explicit RendererTest(Vec2i size = Size) : GlTest(size) {}

    void SetUp() override
    {
        GlTest::SetUp();
        info->setViewSize(surface->getSize());
        info->setRenderer3D(renderer);
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(renderer->initRenderer(*info, nullptr));
        renderer->beginDraw(DrawFlag::Clear);
        renderer->setLighting(false);
    }

    void TearDown() override { EXPECT_EQ(renderer->releaseRenderer(), GL_NO_ERROR); }

    /// y counts upwards.
    Rgba8 colorAt(int x, int y)
    {
        Rgba8 color;
        renderer->readPixels(x, y, 1, 1, &color);
        return color;
    }

    float depthAt(int x, int y)
    {
        // The tests compare this with the z they drew, so it is on the scale from -1 to 1: the far
        // plane reads 1 and the middle 0.
        float depth = 0;
        renderer->readPixels(x, y, 1, 1, &depth);
        return depth;
    }

    /// The middle quarter of the view, as two triangles that face the viewer: first the lower right one.
    static SmartPtr<_3Geometry> square(float z = 0)
    {
        auto geometry = make<_3Geometry>();
        geometry->setVertexBuffer(
            _3BufferItem::from(std::array<Vec3f, 4>{{{-.5f, -.5f, z}, {.5f, -.5f, z}, {.5f, .5f, z}, {-.5f, .5f, z}}}));
        geometry->setIndexBuffer(_3BufferItem::from(std::array<uint32_t, 6>{0, 1, 2, 0, 2, 3}));
        geometry->setTexCoordBuffer(_3BufferItem::from(std::array<Vec2f, 4>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}), 0);
        return geometry;
    }

    /// Bottom row first.
    static SmartPtr<_3Texture> textureOf(int width, const std::vector<Rgba8>& texels)
    {
        // The height follows from the count, so the texels must fill whole rows: 8 texels at width
        // 4 make 2 rows.
        const Yx::Image image(width, int(texels.size()) / width, Yx::ImageFormat::ColorAlpha, texels.data());
        auto texture = make<_3Texture>();
        texture->setImage(&image, TextureFlag::NoMipmaps | TextureFlag::Nearest);
        return texture;
    }

    static SmartPtr<_3Appearance> showing(_3Texture* texture)
    {
        auto appearance = make<_3Appearance>();
        appearance->setTexture(texture);
        return appearance;
    }

    void fill(float z, const Vec3f& rgb, float alpha = 1) { renderer->drawRect({-1, 1, 1, -1, z}, rgb, alpha); }

    SmartPtr<Draw3dInfo> info = make<Draw3dInfo>();
    SmartPtr<GLRender3D> renderer = make<GLRender3D>();
};

} // namespace Yx3d
