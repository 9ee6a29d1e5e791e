/*
 * Keeps a clicked polygon in two forms, as pixels and as points on the camera's near plane, and
 * feeds an overlay from them. Clicks and cursor moves go from pixels to the near plane; a camera
 * move goes the other way, projecting the stored points back into pixels. The mode of the overlay
 * decides which points count: the clicked corners while it is a line strip, the overlay's own
 * points once it is closed. Clicked corners measure y from the top and the overlay measures it
 * from the bottom, so each crossing flips y.
 */
#include "view3d/selection/PolygonTrace.h"

#include "view3d/camera/Camera.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

namespace {

Vec2i roundedPixel(double x, double y)
{
    return {int(std::lround(x)), int(std::lround(y))};
}

} // namespace

PolygonTrace::PolygonTrace(Rgba8 color) : m_color(color) {}

PolygonTrace::~PolygonTrace() = default;

bool PolygonTrace::addCorner(OglViewer* view, Vec2i point)
{
    // The flag set by closeAt swallows one release and is cleared in the same step; true is
    // returned because the click has been dealt with.
    if (std::exchange(m_skipNextRelease, false))
        return true;
    if (!m_overlay)
        return false;
    m_overlay->setMode(_3Polygon2d::LINE_STRIP);
    m_corners.emplace_back(point.x, point.y);
    updateLines(view, point);
    return true;
}

bool PolygonTrace::followCursor(OglViewer* view, Vec2i cursor)
{
    if (m_overlay && m_overlay->getMode() == _3Polygon2d::LINE_STRIP && !m_overlay->getPolygon().empty())
        updateLines(view, cursor);
    return m_overlay != nullptr;
}

std::vector<SVec2d<double>> PolygonTrace::distinctCorners() const
{
    std::vector<SVec2d<double>> distinct;
    for (size_t i = 0; i < m_corners.size(); ++i) {
        const auto& corner = m_corners[i];
        // A corner is dropped when an equal one comes later: A, B, C, C from a double click
        // becomes A, B, C, while A, B, A becomes B, A.
        if (std::none_of(m_corners.begin() + i + 1, m_corners.end(),
                         [&](const auto& later) { return later == corner; }))
            distinct.push_back(corner);
    }
    return distinct;
}

bool PolygonTrace::cancelLine(OglViewer& view)
{
    if (!m_overlay || m_overlay->getMode() != _3Polygon2d::LINE_STRIP || m_corners.empty())
        return false;
    if (m_overlay->getVisibleFlg()) {
        m_overlay->setVisible(false);
        m_corners.clear();
    }
    view.updateSecondary(true);
    return true;
}

void PolygonTrace::forget(OglViewer& view)
{
    m_corners.clear();
    m_nearPlane.clear();
    if (!m_overlay)
        return;
    const AllocScene lock(&view, AllocScene::getReadContext());
    m_overlay->setMode(_3Polygon2d::LINE_STRIP);
    m_overlay->setVisible(false);
}

void PolygonTrace::updateLines(OglViewer* view, Vec2i cursor)
{
    if (!view || m_corners.empty() || !m_overlay)
        return;
    const double height = view->getViewSizeY();
    // The line starts at the cursor and runs from the newest corner to the oldest. In a view 600
    // pixels high, a mouse y of 100 becomes 500.
    _3Polygon2d::Points line{{double(cursor.x), height - cursor.y}};
    for (const auto& corner : m_corners | std::views::reverse)
        line.emplace_back(corner.x, height - corner.y);
    {
        const AllocScene lock(view, AllocScene::getReadContext());
        if (!m_overlay->getVisibleFlg())
            m_overlay->setVisible(true);
        m_overlay->setPolygon(std::move(line), 1.0, m_color);
        extract3dPolygonBoundary(view);
    }
    view->updateSecondary(true);
}

void PolygonTrace::extract3dPolygonBoundary(const OglViewer* view)
{
    if (!m_overlay)
        return;
    // Cleared before the camera is looked up, so without a camera no points of an earlier view
    // remain.
    m_nearPlane.clear();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    if (!camera)
        return;
    const int width = view->getViewSizeX(), height = view->getViewSizeY();
    const double zNear = camera->getZNear();
    const auto add = [&](Vec2i pixel) {
        m_nearPlane.emplace_back(camera->fromClipSpaceToWorld(pixel, -zNear, width, height));
    };
    if (m_overlay->getMode() == _3Polygon2d::LINE_STRIP) {
        // The cursor's end of the line is not a corner and is not noted, so a line rebuilt after a
        // camera move ends at the last click until the mouse moves again.
        for (const auto& corner : m_corners)
            add(roundedPixel(corner.x, height - corner.y));
    } else {
        // These points already measure y from the bottom and need no flip.
        for (const auto& point : m_overlay->getPolygon())
            add(roundedPixel(point.x, point.y));
    }
}

void PolygonTrace::convert3dTo2d(OglViewer* view)
{
    if (!m_overlay || !view || !view->getSceneCamera())
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points projected;
    for (const Vec3f& corner : m_nearPlane) {
        const Vec3f window = view->fromWorldToClipSpace(corner);
        projected.emplace_back(window.x, window.y);
    }
    if (m_overlay->getMode() == _3Polygon2d::LINE_STRIP) {
        // The clicked corners are replaced as well; otherwise the next cursor move would draw the
        // line from the pixels of the old camera position. This has to happen before the points
        // are moved into the overlay.
        m_corners.clear();
        for (const auto& point : projected)
            m_corners.emplace_back(point.x, height - point.y);
    }
    const AllocScene lock(view, AllocScene::getReadContext());
    m_overlay->setPolygon(std::move(projected), -1.0, m_color);
}

void PolygonTrace::followCamera(OglViewer* view)
{
    if (!m_overlay)
        return;
    const bool drawn = m_overlay->getMode() == _3Polygon2d::CLOSED_POLYGON ||
                       (m_overlay->getMode() == _3Polygon2d::LINE_STRIP && m_corners.size() >= 2);
    if (drawn)
        convert3dTo2d(view);
    m_overlay->setVisible(drawn);
    if (view)
        view->updateSecondary(true);
}

void PolygonTrace::observeCamera(Yx::Observer* observer, OglViewer* view, bool observe)
{
    // Only the camera is remembered, so the caller has to pass the same observer that it
    // registered. Holding the camera lets the observer be removed from it even if the view has
    // since changed to another.
    if (m_observedCamera)
        m_observedCamera->attr(Camera::CameraTransform).rmObserver(observer);
    m_observedCamera = nullptr;
    if (observe && view && (m_observedCamera = view->getSceneCamera()))
        m_observedCamera->attr(Camera::CameraTransform).addObserver(observer, Yx::Priority::Normal);
}

} // namespace Yx3d
