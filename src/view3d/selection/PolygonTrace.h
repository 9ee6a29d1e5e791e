#pragma once

#include "view3d/shapes/_3Polygon2d.h"

namespace Yx {
class Observer;
} // namespace Yx

namespace Yx3d {

class Camera;
class OglViewer;

/// The polygon that a selection tool lets the user click on a 3D view, drawn by an overlay: while it is open, a line
/// from the cursor back through the corners clicked so far; once closed, the polygon itself. The corners are kept on
/// the camera's near plane as well, so that the polygon stays on the scene when the camera moves. The overlay is made
/// and put into the view's secondary scene by the tool. UI thread.
class PolygonTrace {
public:
    explicit PolygonTrace(Rgba8 color);
    ~PolygonTrace();
    PolygonTrace(const PolygonTrace&) = delete;
    PolygonTrace& operator=(const PolygonTrace&) = delete;

    /// The corners clicked so far, as the mouse gave them: window pixels from the top.
    const std::vector<SVec2d<double>>& getCorners() const { return m_corners; }
    void clearCorners() { m_corners.clear(); }
    /// Where the corners, or the closed polygon's points, lie on the camera's near plane, in the scene's coordinates.
    const std::vector<Vec3f>& getNearPlaneCorners() const { return m_nearPlane; }

    const SmartPtr<_3Polygon2d>& getOverlay() const { return m_overlay; }
    void setOverlay(SmartPtr<_3Polygon2d> overlay) { m_overlay = std::move(overlay); }
    Rgba8 getColor() const { return m_color; }

    /// A release of the left button adds a corner, unless it ends a double click. The line is drawn in `view` when
    /// that is given. False without an overlay.
    bool addCorner(OglViewer* view, Vec2i point);
    /// Lets the open line follow the cursor. False without an overlay.
    bool followCursor(OglViewer* view, Vec2i cursor);
    /// A double click: its position repeats the click before it. With three corners or more `close` is called to
    /// close the polygon; the clicks start again after it, and the release that follows adds nothing.
    template <class Close>
    void closeAt(Vec2i point, Close&& close)
    {
        m_corners.emplace_back(point.x, point.y);
        if (m_corners.size() > 2)
            close();
        m_corners.clear();
        m_skipNextRelease = true;
    }
    /// Of equal corners only the last one, which keeps its place.
    std::vector<SVec2d<double>> distinctCorners() const;
    /// The right button or Escape on an open line with corners hides it and forgets them. False when there was no
    /// such line, which leaves the tool to decide.
    bool cancelLine(OglViewer& view);
    /// Hides the line or polygon and forgets its corners, as before the first click.
    void forget(OglViewer& view);

    /// Draws the line from the cursor back through the corners, and notes them on the near plane.
    void updateLines(OglViewer* view, Vec2i cursor);
    /// Notes the corners, or the closed polygon, on the near plane of the view's camera.
    void extract3dPolygonBoundary(const OglViewer* view);
    /// Puts the polygon back on the screen from the near plane, after the camera moved.
    void convert3dTo2d(OglViewer* view);
    /// A move of the camera: redraws what there is to draw from the near plane, and hides a line with fewer than two
    /// corners.
    void followCamera(OglViewer* view);

    /// Observes the camera of `view`, or, without `observe`, nothing.
    void observeCamera(Yx::Observer* observer, OglViewer* view, bool observe);

private:
    Rgba8 m_color;
    std::vector<SVec2d<double>> m_corners;
    std::vector<Vec3f> m_nearPlane;
    bool m_skipNextRelease = false;
    SmartPtr<_3Polygon2d> m_overlay;
    SmartPtr<Camera> m_observedCamera;
};

} // namespace Yx3d
