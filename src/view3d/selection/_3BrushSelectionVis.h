#pragma once

#include "base/Locks.h"
#include "storage/Image.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {

class OglViewer;
class _3Texture;

/// Shows the brush tools over a 3D view: the cursor as a translucent disc, the scan points inside the brush, an
/// optional path, and the selection map that the brush paints, stretched over the whole view. Fed on the UI thread,
/// drawn on the render thread; the points and their colour are guarded by `getLock`, the map by `lockSelectionMap`.
class _3BrushSelectionVis : public _3Object {
    KW_CLASS(_3BrushSelectionVis, _3Object)
public:
    _3BrushSelectionVis();
    ~_3BrushSelectionVis() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;

    void setOglViewer(OglViewer* viewer);
    void setSelectionMap(SmartPtr<Yx::Image> map);
    /// Kept, but the whole map is drawn.
    void setSelectionMapUpdateArea(const Vec3f& first, const Vec3f& second);
    void activateDrawSelectionMap() { m_drawSelectionMap = true; }
    void deactivateDrawSelectionMap() { m_drawSelectionMap = false; }
    bool isDrawingSelectionMap() const { return m_drawSelectionMap; }
    /// Hold it while painting into the map.
    std::unique_lock<std::mutex> lockSelectionMap() const { return std::unique_lock(m_mapLock); }

    void setDrawCursor(bool draw) { m_drawCursor = draw; }
    bool isDrawingCursor() const { return m_drawCursor; }
    void setSecondScene(bool second) { m_secondScene = second; }
    /// In pixels from the lower left corner; (-1, -1) draws no cursor.
    void setCursorPos(Vec2i position) { m_cursorPos = position; }
    Vec2i getCursorPos() const { return m_cursorPos; }
    void setCursorRadius(unsigned radius) { m_cursorRadius = radius; }
    unsigned getCursorRadius() const { return m_cursorRadius; }

    /// The caller holds the lock as a writer for these two.
    void setPointsColor(Rgba8 color) { m_pointsColor = color; }
    void addPoint(const Vec3f& point) { m_points.push_back(point); }
    void clearPoints();
    size_t getNumPoints() const;
    /// A copy, taken under the lock.
    std::vector<Vec3f> getPoints() const;
    Rgba8 getPointsColor() const;

    void addPathPoint(const Vec3f& point) { m_path.push_back(point); }
    void clearPath() { m_path.clear(); }

    ReadWriteLock& getLock() const { return m_lock; }

    int draw3d(Draw3dInfo& info) override;
    bool isTransparent() const override { return true; }

private:
    void drawSelectionMap(Draw3dInfo& info);

    std::atomic<bool> m_drawCursor = false, m_secondScene = false, m_drawSelectionMap = false;
    std::atomic<unsigned> m_cursorRadius = 0;
    std::atomic<Vec2i> m_cursorPos{Vec2i(-1, -1)};
    std::vector<Vec3f> m_points, m_path;
    Rgba8 m_pointsColor{255, 255, 0, 160};
    mutable ReadWriteLock m_lock;

    mutable std::mutex m_mapLock;
    SmartPtr<Yx::Image> m_selectionMap;
    SmartPtr<_3Texture> m_texture;
    Vec3f m_updateArea[2];
    std::atomic<OglViewer*> m_viewer = nullptr;
    SmartPtr<OglViewer> m_viewerRef;
};

} // namespace Yx3d
