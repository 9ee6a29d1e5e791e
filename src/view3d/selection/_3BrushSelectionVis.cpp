/*
 * Draws the brush's feedback over the scene in pixel coordinates: first the path, the points and
 * the cursor disc, then the painted map if that is switched on. Points and map have separate
 * locks, so painting into the map does not hold up the drawing of the points. The cursor and the
 * switches are atomics, which the render thread reads without a lock.
 */
#include "view3d/selection/_3BrushSelectionVis.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/iRender3D.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Texture.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

_3BrushSelectionVis::_3BrushSelectionVis() = default;

_3BrushSelectionVis::~_3BrushSelectionVis() = default;

void _3BrushSelectionVis::init(CreateType type, const Yx::AttrContainer* source)
{
    _3Object::init(type, source);
    m_texture = make<_3Texture>();
}

void _3BrushSelectionVis::setOglViewer(OglViewer* viewer)
{
    // m_viewerRef holds the reference; m_viewer is the atomic copy that draw3d can test from the
    // render thread.
    m_viewerRef = viewer;
    m_viewer = viewer;
}

void _3BrushSelectionVis::setSelectionMap(SmartPtr<Yx::Image> map)
{
    // Waits while the render thread copies the old map into the texture, so that the map is not
    // replaced during the copy.
    const auto lock = lockSelectionMap();
    m_selectionMap = std::move(map);
}

void _3BrushSelectionVis::setSelectionMapUpdateArea(const Vec3f& first, const Vec3f& second)
{
    const auto lock = lockSelectionMap();
    m_updateArea[0] = first, m_updateArea[1] = second;
}

void _3BrushSelectionVis::clearPoints()
{
    const std::unique_lock lock(m_lock);
    m_points.clear();
}

std::vector<Vec3f> _3BrushSelectionVis::getPoints() const
{
    const std::shared_lock lock(m_lock);
    return m_points;
}

Rgba8 _3BrushSelectionVis::getPointsColor() const
{
    const std::shared_lock lock(m_lock);
    return m_pointsColor;
}

size_t _3BrushSelectionVis::getNumPoints() const
{
    const std::shared_lock lock(m_lock);
    return m_points.size();
}

int _3BrushSelectionVis::draw3d(Draw3dInfo& info)
{
    const auto camera = cameraOf(info);
    iRender3D* renderer = info.getRenderer3D();
    if (!m_viewer || !isVisible(info) || !renderer || !camera)
        return Visit::Continue;

    const Vec2i size = info.getViewSize();
    // Keeps the window x and y and flattens the depth to 0, as everything below is drawn in pixels
    // without a depth test.
    const auto project = [&](const Vec3f& point) {
        const Vec3f window = camera->fromWorldToClipSpace(point, size.x, size.y);
        return Vec3f(window.x, window.y, 0);
    };
    {
        const AlphaBlending blending(*renderer);
        const ScopedDepthMode depth(*renderer, ZBufMode::Off);
        const ScopedLighting lighting(*renderer, false);
        const PixelSpace pixels(*renderer);
        // Line width of the dots: 1, or 8 when there is a path.
        float pointSize = 1;
        if (!m_path.empty()) {
            std::vector<Vec3f> strip;
            for (const Vec3f& point : m_path)
                strip.push_back(project(point));
            renderer->drawLines3d(strip, Vec4f(0, 0, 0, 0.3f), LineFlag::Strip);
            pointSize = 8;
        }
        {
            // Held until the dots are drawn, so a writer that refills the points waits for that
            // long.
            const std::shared_lock lock(m_lock);
            // Each point as a dot: a segment of no length, as wide as a point.
            std::vector<Vec3f> dots;
            dots.reserve(2 * m_points.size());
            for (const Vec3f& point : m_points) {
                const Vec3f at = project(point);
                // The segment ends one pixel to the right: a point at (100, 50) runs to (101, 50).
                dots.push_back(at);
                dots.push_back(at + Vec3f(1, 0, 0));
            }
            // The colour's own alpha is not used: the default {255, 255, 0, 160} is drawn as (1,
            // 1, 0) at 0.4.
            const Rgba8 color = m_pointsColor;
            renderer->setLineWidth(pointSize);
            if (!dots.empty())
                renderer->drawLines3d(dots, Vec4f(color.r / 255.f, color.g / 255.f, color.b / 255.f, 0.4f),
                                      LineFlag::Segments);
            // Puts the width back so that later lines are not drawn with that of the dots.
            renderer->setLineWidth(1);
        }
        // Read once, so that x and y come from the same mouse move.
        const Vec2i cursor = m_cursorPos;
        if (m_drawCursor && m_cursorRadius > 0 && cursor.x != -1 && cursor.y != -1)
            renderer->drawFilledArc2d(cursor, int(m_cursorRadius), {1, 0, 0}, 0.1f, 0, 360);
    }
    if (m_drawSelectionMap)
        drawSelectionMap(info);
    return Visit::Continue;
}

void _3BrushSelectionVis::drawSelectionMap(Draw3dInfo& info)
{
    {
        // The handler paints into the map on the UI thread; the texture takes a copy.
        const auto lock = lockSelectionMap();
        if (!m_selectionMap || !m_texture->setImage(m_selectionMap.get()))
            return;
    }
    // The map's lock is released by now; the rest needs only the texture's copy, and the handler
    // can go on painting.
    if (!m_texture->getTextureHandle(0))
        return;
    iRender3D& renderer = *info.getRenderer3D();
    const AlphaBlending blending(renderer);
    const ScopedDepthMode depth(renderer, ZBufMode::Off);
    const ScopedLighting lighting(renderer, false);
    const PixelSpace pixels(renderer);
    // The map's rows count from the bottom, as the pixels do here.
    const Vec2f size(info.getViewSize());
    renderer.drawTexturedRect(m_texture.get(), Yx::DepthRect<float>{.right = size.x, .bottom = size.y}, 1.0f);
}

} // namespace Yx3d
