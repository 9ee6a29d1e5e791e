#pragma once

#include "view3d/mesh/_3Mesh.h"

namespace Yx3d {

class _3Line;

/// The polygon with which the user selects points: a yellow line while it is being drawn, and a translucent area once
/// it is closed. Its points are pixels from the lower left corner of the view. A copy starts without any.
/// Changed on the UI thread under the scene lock; drawn on the render thread.
class _3Polygon2d : public _3Mesh {
    KW_CLASS(_3Polygon2d, _3Mesh)
public:
    enum Mode : int { CLOSED_POLYGON = 0, LINE_STRIP = 1 };
    using Points = std::vector<SVec2d<double>>;

    _3Polygon2d();
    ~_3Polygon2d() override;

    /// Chooses what is drawn, and what the next `setPolygon` builds.
    void setMode(Mode mode) { m_mode = mode; }
    Mode getMode() const { return m_mode; }

    /// Does nothing with too few points for the mode. Depth and colour are those of the area, which keeps the first
    /// colour that it was given.
    void setPolygon(Points points, double depth, Rgba8 color);
    /// A closed one runs counter-clockwise.
    const Points& getPolygon() const { return m_polygon; }
    /// Of the last closed polygon, counter-clockwise from its lowest point. Empty when that had no area.
    const Points& getConvexHull() const { return m_convexHull; }
    /// For a pixel of the active view, from its upper left corner. The hull's edges are outside it, but an empty hull
    /// holds every pixel. False without an active 3D view.
    bool containsConvexHullPolyPt(Vec2i pixel) const;

    int draw3d(Draw3dInfo& info) override;
    /// Of the area, on the near plane of the active view's camera, in world coordinates.
    Yx::Box getBBox() const override;
    _3Object* matchPickResult(_3Object* picked, unsigned) override { return picked == this ? this : nullptr; }

private:
    void createClosedPolygon(double depth, Rgba8 color);
    void createLines();

    Mode m_mode = LINE_STRIP;
    SmartPtr<_3Line> m_line;
    Points m_polygon, m_convexHull;
};

} // namespace Yx3d
