// Text that lies in the scene but keeps its size on the screen.

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

constexpr float PixelsPerCharacter = 12;
/// In scene units for one unit of the font. A label that is further away shrinks on the screen.
constexpr float MaxScale = 0.5f;
constexpr Vec3f Black{0, 0, 0}, White{1, 1, 1}, HighlightRed{1, 0.1f, 0.1f};

/// A text, sized for its place in the current frame.
class Label {
public:
    Label(const Draw3dInfo& info, const Vec3f& anchor, const String& text)
        : m_renderer(info.getRenderer3D()), m_anchor(anchor), m_text(text.stringAnsi())
    {
        const auto camera = cameraOf(info);
        if (!m_renderer || !camera || m_text.empty())
            return;
        const auto context = _3Models::context();
        m_font = context ? context->getFont(FontId::Plain) : SmartPtr(m_renderer->get3DFont());
        if (!m_font || !m_font->isReady())
            return;
        m_extent = m_font->getTextExtent(m_text);
        if (m_extent.width > 0 && height() > 0)
            m_scale = fit(*camera, info.getViewSize());
    }

    bool isVisible() const { return m_scale.has_value(); }
    const std::string& text() const { return m_text; }

    /// These two make the font current, and load the matrix that places the text.
    void placeBelowAnchor() const { place(m_extent.top); }
    void placeOnAnchor() const { place(height() / 2); }

private:
    float height() const { return m_extent.top - m_extent.bottom; }

    std::optional<Vec2f> fit(Camera& camera, Vec2i view) const
    {
        const Vec3f start = camera.fromCameraToClipSpace(m_anchor, view.x, view.y);
        const float width = float(m_text.size()) * PixelsPerCharacter;
        const Vec2f end{std::trunc(start.x + width), std::trunc(start.y + height() / m_extent.width * width)};
        const bool inView =
            std::abs(start.z) <= 1 && start.x <= float(view.x) && start.y <= float(view.y) && end.x >= 0 && end.y >= 0;
        if (!inView)
            return std::nullopt;

        const Vec3f endInWorld(camera.fromClipSpaceToWorld(Vec2i(end), m_anchor.z, view.x, view.y));
        const Vec3f size = camera.getMatOut().transformPoint(endInWorld) - m_anchor;
        return Vec2f(std::min(size.x / m_extent.width, MaxScale), std::min(size.y / height(), MaxScale));
    }

    void place(float anchorHeight) const
    {
        Mat4f matrix = Mat4f::scaling({m_scale->x, m_scale->y, 1});
        matrix.setTranslation(m_anchor - Vec3f(m_scale->x * m_extent.width / 2, m_scale->y * anchorHeight, 0));
        m_renderer->loadMatrix(matrix);
        m_renderer->set3DFont(m_font);
    }

    iRender3D* m_renderer;
    Vec3f m_anchor;
    std::string m_text;
    SmartPtr<i3DFont> m_font;
    TextExtent m_extent;
    std::optional<Vec2f> m_scale;
};

/// Other views draw with the same appearance meanwhile, so the stencil mode is not written into it.
void applyWithStencil(iRender3D& renderer, _3Appearance& appearance, int stencilMode)
{
    renderer.applyAppearance(&appearance);
    renderer.applyDepthStencilState(appearance.getZBufMode() | stencilMode);
}

SmartPtr<_3Appearance> textAppearance(bool selected)
{
    const auto context = _3Models::context();
    SmartPtr<_3Appearance> appearance = context ? context->getTextAppearance() : nullptr;
    if (appearance && selected) {
        appearance = Yx::duplicateOf(*appearance);
        if (_3Material* material = appearance->getMaterial())
            material->setDiffuseColor(White);
    }
    return appearance;
}

} // namespace

void _3Object::drawText(Draw3dInfo& info, const Vec3f& position, const String& text)
{
    const Label label(info, position, text);
    if (!label.isVisible())
        return;
    label.placeBelowAnchor();
    // Lit, it would take the colour of whatever was drawn before.
    const ScopedLighting unlit(*info.getRenderer3D(), false);
    info.getRenderer3D()->drawText3dRGB(label.text(), {}, looksSelected(*this, info) ? HighlightRed : Black, 1, 1);
}

void _3Object::drawTextBelow(Draw3dInfo& info, const Mat4f& matrix, const String& text)
{
    const auto camera = cameraOf(info);
    if (!camera)
        return;

    const Yx::Box box = getTotalBBox();
    std::array<Vec3f, Yx::Box::NumCorners> corners;
    for (int index = 0; index < Yx::Box::NumCorners; ++index)
        corners[index] = matrix.transformPoint(box.getCorner(index));
    const Vec3f lowest = std::ranges::min(corners, {}, [&](const Vec3f& corner) {
        return camera->fromCameraToClipSpace(corner, info.getViewSizeX(), info.getViewSizeY()).y;
    });
    drawText(info, {box.transform(matrix).getCenter().x, lowest.y, lowest.z}, text);
}

void _3Object::drawLabledObject(Draw3dInfo& info, const Mat4f& matrix, _3Appearance* appearance)
{
    iRender3D& renderer = *info.getRenderer3D();
    // The box is in the frame of the parent, and so is `matrix`. The geometry is placed by the stack.
    const Label label(info, matrix.transformPoint(getTotalBBox().getCenter()), getDisplayName());
    if (!label.isVisible()) {
        renderer.loadMatrix(info.getMatrixStack().top());
        renderer.drawObject(*this);
        return;
    }

    label.placeOnAnchor();
    renderer.beginStencilMask();
    renderer.drawText3dRaw(label.text());
    // The stencil is kept until the end: it may hold the node's holes too.
    renderer.setColorMask(true, true, true, true);

    renderer.loadMatrix(info.getMatrixStack().top());
    applyWithStencil(renderer, *appearance, ZBufMode::OutsideMaskErasing);
    renderer.drawObject(*this);

    if (const auto ink = textAppearance(looksSelected(*this, info))) {
        label.placeOnAnchor();
        applyWithStencil(renderer, *ink, ZBufMode::EraseMask);
        // Unlit, the text would take whatever colour was set last.
        const ScopedLighting lit(renderer, true);
        renderer.enablePolygonOffset(-0.05f, -2);
        renderer.drawText3dRaw(label.text());
        renderer.disablePolygonOffset();
    }
    renderer.clearStencil();
}

} // namespace Yx3d
