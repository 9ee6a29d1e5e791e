// How a label is laid out and painted.

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"
#include "view3d/camera/Camera.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

using Yx::DepthRect;

constexpr float NearPlane = -1;

/// In pixels at the usual resolution. A finer screen gets more, so that a label keeps its size to the eye.
struct Sizes {
    // Width added to that of the text, height of the box, and width added for an icon;
    // updateDrawingCoordinates multiplies them by dpi / UsualDpi, so a compact box is 16 pixels
    // high at 96 dpi and 32 at 192.
    float textMargin, height, iconRoom;
};
constexpr float UsualDpi = 96;
constexpr Sizes CompactSizes{6, 16, 20}, RoomySizes{8, 26, 28};
constexpr float TextInset = 4;

bool isWithinLabelRange(Camera& camera, const Vec3f& anchor)
{
    // The frustum is a local copy, so its new far distance does not reach the camera. The length
    // test then cuts off the far corners that the flat far plane lets through: with a range of
    // 100, a point 90 deep and 50 to the side is about 103 away and gets no label.
    const float range = camera.getDocObjZFar();
    Yx::ViewFrustum frustum = camera.getViewFrustum();
    frustum.setFarDist(range);
    const Vec3f fromEye = camera.getMatOut().transformPoint(anchor);
    return frustum.isInFrustum(fromEye) && fromEye.length() <= range;
}

float verticalDpiOf(const OglViewer& viewer)
{
    const Yx::Surface* window = viewer.getWnd();
    return window ? float(window->getDpi().y) : UsualDpi;
}

/// Widens the box by `room`, and returns the place for an icon at its right end.
DepthRect<float> appendIcon(DepthRect<float>& box, float room, double ratio)
{
    // The box grows first, and the icon is measured back from the new right edge with one pixel
    // left free around it. In a box 16 high the icon is 14 high, so at ratio 1 and room 20 it runs
    // from 15 to 1 pixels before the right edge, which leaves 5 pixels between it and the old
    // edge.
    box.right += room;
    DepthRect<float> icon{.right = box.right - 1, .top = box.top - 1, .bottom = box.bottom + 1, .depth = box.depth};
    icon.left = icon.right - float(std::round(ratio * (icon.top - icon.bottom)));
    return icon;
}

void drawIconIn(iRender3D& renderer, _3Texture* texture, DepthRect<float> place, float alpha)
{
    // Top and bottom change places for drawTexturedRect. The rectangle is passed by value, so the
    // layout that the hit tests use keeps its order.
    std::swap(place.top, place.bottom);
    if (texture)
        renderer.drawTexturedRect(texture, place, alpha);
}

void drawBand(const DepthRect<float>& band, const Vec3f& bottomColor, const Vec3f& topColor, float alpha)
{
    // The first two vertices take the bottom colour and the last two the top colour; OpenGL blends
    // between them over the height of the band.
    const GlPrimitive quad(GL_QUADS);
    glColor4fv(Vec4f(bottomColor, alpha).data());
    glVertex3f(band.left, band.bottom, band.depth);
    glVertex3f(band.right, band.bottom, band.depth);
    glColor4fv(Vec4f(topColor, alpha).data());
    glVertex3f(band.right, band.top, band.depth);
    glVertex3f(band.left, band.top, band.depth);
}

/// Like a glossy button: darkest below the middle, and nearly white at the top.
void drawGradient(const DepthRect<float>& box, const Vec3f& color, float alpha)
{
    DepthRect<float> lower = box, upper = box;
    // The halves share the middle line but not its colour, which makes the hard edge of the gloss.
    // For white, the lower half goes from 1 down to 0.75, and the upper starts at 0.85 and ends at
    // 3, which OpenGL clamps to 1. For black, the top is still 0.8 grey.
    lower.top = upper.bottom = (box.top + box.bottom) / 2;
    drawBand(lower, color, color * 0.75f, alpha);
    drawBand(upper, color * 0.85f, componentMax(color * 3, Vec3f(0.8f, 0.8f, 0.8f)), alpha);
}

} // namespace

void _3LabelObject::drawLabel(Draw3dInfo& info)
{
    // The flags must be brought up to date before isVisible is asked below. A label that stops at
    // one of the early returns also keeps its earlier layout, as only updateDrawingCoordinates
    // replaces it.
    updateVisibilityFlgs(info);
    iRender3D* renderer = info.getRenderer3D();
    const OglViewer* view = OglViewer::of(renderer);
    if (!view || !isVisible(info))
        return;
    const auto camera = cameraOf(info);
    const Vec3f position = getCachedPos();
    if (!camera || !isWithinLabelRange(*camera, position))
        return;
    // One copy of the style serves the whole frame, so a setter on another thread cannot change
    // the look between two parts of the label.
    const Style style = getStyle();
    const auto font = getFont(style);
    if (!font)
        return;

    const Vec3f projected = camera->fromWorldToClipSpace(position, info.getViewSizeX(), info.getViewSizeY());
    const std::string caption = getCaption().stringAnsi();
    // Whole pixels keep the box and the text from landing between pixels, since the other
    // coordinates are built from this anchor.
    const Vec2f anchor(std::round(projected.x), std::round(projected.y));
    const Layout layout = updateDrawingCoordinates(style, anchor, font->getTextExtent(caption), verticalDpiOf(*view));

    // The renderer's font is shared state: it is put back after painting, and the smart pointer
    // holds the previous font until then.
    const SmartPtr<i2DFont> previousFont = renderer->get2DFont();
    renderer->set2DFont(font);
    const bool highlighted = isHighlighted();
    paint({*renderer, style, layout, caption, highlighted ? style.colorTextHighlighted : style.colorText,
           highlighted ? style.colorBackgroundHighlighted : style.colorBackground});
    renderer->set2DFont(previousFont);
}

_3LabelObject::Layout _3LabelObject::updateDrawingCoordinates(const Style& style, Vec2f anchor, const Rect& textExtent,
                                                              float dpi)
{
    const Sizes& sizes = style.compactLayout ? CompactSizes : RoomySizes;
    const float scale = dpi / UsualDpi, height = sizes.height * scale;

    const Vec3f start(anchor.x, anchor.y, NearPlane);
    // With anchor (100, 200), the corner is (109, 216), or (108, 215) with a border. A compact box
    // at 96 dpi for text 40 wide then reaches from 109 to 155 and from 216 to 232.
    const Vec3f corner = start + tailOffsets - (style.withBorder ? Vec3f(1, 1, 0) : Vec3f());
    Layout layout;
    layout.tailPoints = {start, corner};
    layout.labelRect = {.left = corner.x,
                        .right = corner.x + float(textExtent.width()) + sizes.textMargin * scale,
                        .top = corner.y + height,
                        .bottom = corner.y,
                        .depth = NearPlane};

    // Copied before the icons widen the box, so the text rectangle ends where the icons begin. Its
    // lower left corner is where the text is drawn: text 10 high in a box 16 high is raised by 3
    // to sit in the middle.
    layout.textRect = layout.labelRect;
    layout.textRect.left += TextInset * scale;
    layout.textRect.bottom += (height - float(textExtent.top - textExtent.bottom)) / 2;

    // Each call widens labelRect, so the order of the two decides which icon stands further left.
    // It also makes the background, border and shadow enclose the icons.
    if (hasInfoIcon())
        layout.infoIconRect = appendIcon(layout.labelRect, sizes.iconRoom * scale, getInfoIconRatio());
    if (hasIcon())
        layout.iconRect = appendIcon(layout.labelRect, sizes.iconRoom * scale, getIconRatio());
    m_layout = layout;
    return layout;
}

void _3LabelObject::paint(const Painting& painting)
{
    // These scopes cover all the parts below. As the depth test lets everything pass, the order of
    // the calls alone decides what covers what: the text has to come after the background.
    const PixelSpace pixels(painting.renderer);
    const ScopedDepthMode inFront(painting.renderer, ZBufMode::Always);
    const ScopedLighting unlit(painting.renderer, false);
    const AlphaBlending blending(painting.renderer);

    drawTail(painting);
    drawSpot(painting);
    drawBackground(painting);
    drawBorder(painting);
    drawShadow(painting);
    drawText(painting);
    drawLink(painting);
    drawInfoIcon(painting);
    drawIcon(painting);
}

void _3LabelObject::drawTail(const Painting& painting)
{
    painting.renderer.setLineWidth(4 / 3.f, true);
    painting.renderer.drawDashedLine(painting.layout.tailPoints, painting.style.colorTail, false, true);
    // Back to width 1, so that the border and shadow lines do not take on the tail's width.
    painting.renderer.setLineWidth(1);
}

void _3LabelObject::drawSpot(const Painting& painting)
{
    const Style& style = painting.style;
    if (!style.withSpot)
        return;
    const Vec3f& anchor = painting.layout.tailPoints.front();
    const Vec2i centre(Vec2f(anchor.x, anchor.y));
    // The smaller disc is painted over the black one and leaves a ring: radii 3 and 2 give a rim
    // one pixel wide. The fill follows the highlight, as it uses the box's current background
    // colour.
    painting.renderer.drawFilledArc2d(centre, style.spotOuterRadius, {0, 0, 0}, style.alpha, 0, 360);
    painting.renderer.drawFilledArc2d(centre, style.spotInnerRadius, painting.backgroundColor, style.alpha, 0, 360);
}

void _3LabelObject::drawBackground(const Painting& painting)
{
    const Style& style = painting.style;
    if (!style.withBackground)
        return;
    if (style.gradientBackground)
        drawGradient(painting.layout.labelRect, painting.backgroundColor, style.alpha);
    else
        painting.renderer.drawRect(painting.layout.labelRect, painting.backgroundColor, style.alpha);
}

void _3LabelObject::drawBorder(const Painting& painting)
{
    if (!painting.style.withBorder)
        return;
    const auto [left, right, top, bottom, z] = painting.layout.labelRect;
    // The bottom line runs one pixel above the box's lower edge, and the strip ends at the edge
    // itself, so the left side covers the full height.
    const Vec3f outline[]{
        {left, bottom + 1, z}, {right, bottom + 1, z}, {right, top, z}, {left, top, z}, {left, bottom, z}};
    painting.renderer.drawLines3d(outline, Vec4f(painting.style.colorBorder, painting.style.alpha), LineFlag::Strip);
}

void _3LabelObject::drawShadow(const Painting& painting)
{
    if (!painting.style.withShadow)
        return;
    const auto [left, right, top, bottom, z] = painting.layout.labelRect;
    // Two L-shaped lines, one pixel apart, lie below and to the right of the box. For a box from
    // 109 to 155 and 216 to 232, the first goes from (112, 216) to (156, 216) and up to (156,
    // 230); the second has its corner at (157, 215). The corner is listed twice because segments
    // take their points in pairs.
    for (const float shift : {0.f, 1.f}) {
        const Vec3f corner(right + 1 + shift, bottom - shift, z);
        const Vec3f edges[]{{left + 3, corner.y, z}, corner, corner, {corner.x, top - 2, z}};
        painting.renderer.drawLines3d(edges, Vec4f(painting.style.colorShadow, painting.style.alpha),
                                      LineFlag::Segments);
    }
}

void _3LabelObject::drawText(const Painting& painting)
{
    const PixelRect& place = painting.layout.textRect;
    painting.renderer.drawTextAtPixel(painting.caption, Vec2i(Vec2f(place.left, place.bottom)), painting.textColor,
                                      painting.style.alpha);
}

void _3LabelObject::drawInfoIcon(const Painting& painting)
{
    drawIconIn(painting.renderer, getInfoIconTexture(), painting.layout.infoIconRect, painting.style.alpha);
}

void _3LabelObject::drawIcon(const Painting& painting)
{
    drawIconIn(painting.renderer, getIconTexture(), painting.layout.iconRect, painting.style.alpha);
}

} // namespace Yx3d
