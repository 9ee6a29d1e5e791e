/*
 * Draws the navigation aids over the scene: the rotation centre, the border ring, and the bars,
 * disc and figure for rolling. Each is laid out in pixels around the centre or edges of the view
 * and drawn translucently, with scope objects holding the state. drawRollOverlay runs the roll
 * parts from back to front. The bars and the centre image appear only after loadRollImages has
 * filled their textures, since drawTexturedRect2d ignores a null one.
 */
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/iRenderCamera.h"
#include "Renderer3D/iRenderedView.h"
#include "storage/ImageIO.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

constexpr Vec3f Black(0, 0, 0), White(1, 1, 1);
constexpr int FullCircle = 360, QuarterCircle = 90;
constexpr int SmallFont = 2;

/// Unlit, translucent pixels on top of everything.
struct OverlayState {
    explicit OverlayState(iRender3D& renderer)
        : pixels(renderer), lighting(renderer, false), blending(renderer), depth(renderer, ZBufMode::Off)
    {}

    // Members are built in this order and destroyed in reverse, so the pixel space is the first to
    // come and the last to go.
    PixelSpace pixels;
    ScopedLighting lighting;
    AlphaBlending blending;
    ScopedDepthMode depth;
};

/// Centres the number roughly: the fewer its characters, the further right it starts.
int rollTextIndent(float degrees)
{
    // Each digit fewer shifts the start by 7 pixels and a minus sign takes 5: 45 gives 7, -45
    // gives 2, -120 gives -5. Zero takes the second branch and gives 9.
    if (degrees > 0)
        return degrees < 10 ? 14 : degrees < 100 ? 7 : 0;
    return degrees > -10 ? 9 : degrees > -100 ? 2 : -5;
}

} // namespace

void GLRender3D::drawRotationCenter()
{
    const auto camera = sceneCamera();
    if (!camera)
        return;
    const Vec3f center = camera->fromWorldToClipSpace(camera->getRotCenter(), viewSize().x, viewSize().y);
    // Close to the plane of the eye, a point projects to beyond what an int can hold.
    constexpr float FarOutside = 1e6f;
    // The negated comparison also rejects NaN, which would otherwise reach the conversion to int
    // below.
    if (camera->mapZFromDeviceToCam(center.z) > 0 || !(std::hypot(center.x, center.y) < FarOutside))
        return;

    constexpr float Alpha = 0.67f;
    const Vec2i pixel(int(center.x), int(center.y));
    const OverlayState state(*this);
    // The white disc goes first, so that 2 pixels of it remain as a rim around the red one. With
    // the depth test off, order alone decides what is on top.
    drawFilledArc2d(pixel, 5, White, Alpha, 0, FullCircle);
    drawFilledArc2d(pixel, 3, {0.8f, 0, 0}, Alpha, 0, FullCircle);
}

void GLRender3D::drawNavigationBorder(float alpha)
{
    const iRenderedView* view = m_view;
    if (!view || alpha <= 0)
        return;
    const OverlayState state(*this);
    drawArcBand2d(viewSize() / 2, view->getRollSensitiveAreaRadius(), view->getNavigationBorderRadius(), Black, White,
                  alpha, 0, FullCircle);
}

void GLRender3D::drawRollOverlay(bool showBars, bool showDisc, bool barsAtBorder)
{
    if (!m_info)
        return;
    if (showBars)
        drawRollSensitiveBars(0.5f, barsAtBorder);
    if (!showDisc)
        return;
    const auto camera = sceneCamera();
    // Without a camera the overlay still appears, showing a roll of 0.
    const float roll = camera ? camera->getRotViewVal() : 0;
    // A twentieth of the view's height, within limits: 1000 pixels give 50, 600 give 35 instead of
    // 30.
    const int radius = std::clamp(viewSize().y / 20, 35, 60);
    drawRollCenterImage(radius);
    drawRollDisc(int(radius * 1.3), int(roll));
    drawRollAngle(roll);
}

void GLRender3D::drawRollSensitiveBars(float alpha, bool atBorder)
{
    constexpr int Margin = 8, MinWidth = 30;
    const Vec2i size = viewSize();
    // In a view of 1920 x 1080 the bars are 43 wide and run from 454 to 626, four widths high
    // around the middle.
    const int width = std::max(MinWidth, int(std::min(size.x, size.y) * 0.04));
    const int top = int(size.y * 0.5 + 2 * width), bottom = int(size.y * 0.5 - 2 * width);
    int leftEdge = Margin, rightEdge = size.x - Margin;
    if (const iRenderedView* view = m_view; view && atBorder) {
        // Adding the width puts the inner edge of each bar exactly on the navigation border.
        const int reach = view->getNavigationBorderRadius() + width;
        leftEdge = size.x / 2 - reach;
        rightEdge = size.x / 2 + reach;
    }

    const PixelSpace pixels(*this);
    const AlphaBlending blending(*this);
    drawTexturedRect2d(m_rollBar.texture, m_rollBar.texels, {leftEdge, top, leftEdge + width, bottom}, alpha);
    // From right to left, which mirrors the picture.
    drawTexturedRect2d(m_rollBar.texture, m_rollBar.texels, {rightEdge, top, rightEdge - width, bottom}, alpha);
}

void GLRender3D::drawRollCenterImage(int radius)
{
    const auto [x, y] = viewSize() / 2;
    const PixelSpace pixels(*this);
    const AlphaBlending blending(*this);
    drawTexturedRect2d(m_rollCenter.texture, m_rollCenter.texels, {x - radius, y + radius, x + radius, y - radius},
                       0.9f);
}

void GLRender3D::drawRollDisc(int radius, int rollDegrees)
{
    const Vec2i center = viewSize() / 2;
    // A wedge spans the angle between the level line and the rolled one. drawFilledArc2d only
    // counts upwards, hence min and max. A roll of 30 fills 60 to 90 on the right and -120 to -90
    // on the left.
    const auto drawWedge = [&](int horizon, const Vec3f& rgb, float alpha) {
        const int rolled = horizon - rollDegrees;
        drawFilledArc2d(center, radius, rgb, alpha, std::min(horizon, rolled), std::max(horizon, rolled));
    };
    // Picks the side whose wedge lies above the level line, for rolls of up to half a turn: the
    // right one for 30, the left one for -30. That side gets the brighter colour.
    const int risingSide = rollDegrees < 0 ? -QuarterCircle : QuarterCircle;

    setLighting(false);
    const AlphaBlending blending(*this);
    const ScopedDepthMode onTop(*this, ZBufMode::Off);
    drawWedge(risingSide, {0.9f, 0.9f, 0.2f}, 0.7f);
    drawWedge(-risingSide, {0.5f, 0.5f, 0.4f}, 0.5f);
    drawFilledArc2d(center, radius, {0.8f, 0.8f, 0.8f}, 1.0f / 3, 0, FullCircle);
}

void GLRender3D::drawRollAngle(float degrees)
{
    // Without a context the font set earlier stays in use.
    if (const auto context = _3Models::context())
        set2DFont(context->get2DFont(SmallFont));
    // A roll of 45 starts 8 pixels left of the middle, from an indent of 7 less 15.
    const Vec2i start = viewSize() / 2 + Vec2i(rollTextIndent(degrees) - 15, -3);
    drawTextAtPixel((String::figure(degrees, 0) + " ").stringAnsi(), start, Black);
}

void GLRender3D::loadRollImages()
{
    const auto load = [](Picture& picture, std::string_view resource) {
        // A picture that is already loaded is skipped, so repeated calls cost little. A failed
        // load leaves the picture empty, and the next call tries again.
        const auto image = picture.texture ? nullptr : Yx::ImageIO::loadImageFromResource(resource);
        if (!image)
            return;
        // The rectangle keeps the size of the picture itself, not of the copy that the texture
        // receives, so the drawing methods sample just the picture.
        picture = {make<_3Texture>(), {0, 0, image->getWidth(), image->getHeight()}};
        picture.texture->setImage(image->create2PowerEmbeddedCopy().get());
    };
    load(m_rollBar, "ID_ROLL_SENSIBAR");
    load(m_rollCenter, "ID_ROLL_CENTER");
}

} // namespace Yx3d
