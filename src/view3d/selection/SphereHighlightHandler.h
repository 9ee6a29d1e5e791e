#pragma once

#include "geometry/SelectionVolumes.h"
#include "view3d/interaction/NavigationHandler.h"

namespace Yx3d {

class DepthBufferSelector;
class _3BrushSelectionVis;

/// Shows, while the mouse moves over a 3D view, the scan points within a sphere of a world radius around the surface
/// point under the cursor, and a disc of the sphere's size on the screen. The points come from the depths of the
/// latest frame, which the view keeps showing as a picture while only the overlay is drawn again. A subclass paints
/// with the left button (`OnLButtonMove`). UI thread.
class SphereHighlightHandler : public Base3dHandler {
    KW_CLASS(SphereHighlightHandler, Base3dHandler)
public:
    static constexpr unsigned UnknownRadius = 0xFFFFFFFF;

    ~SphereHighlightHandler() override;

    void setRadius(float radius) { m_radius = radius; }
    float getRadius() const { return m_radius; }
    /// In pixels; UnknownRadius while there has been no surface under the cursor.
    unsigned getCursorRadius() const { return m_cursorRadius; }
    const SmartPtr<_3BrushSelectionVis>& getBrushVisual() const { return m_brushVisual; }
    /// The brush visual's, or one of its own without it.
    ReadWriteLock& getOtfPointsLock() const;

    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnSize(Vec2i size) override;
    bool OnActiveViewChanged() override;
    void informActivated(bool active) override;

protected:
    explicit SphereHighlightHandler(int typeCode);

    /// Called on each move with the left button held and a surface under the cursor.
    virtual bool OnLButtonMove(unsigned /*flags*/, Vec2i /*point*/) { return false; }
    virtual Yx::CursorShape getCursorShape() const { return Yx::CursorId::SelectBrush; }
    void updateMouseCursor() const { Base3dHandler::updateMouseCursor(getCursorShape()); }
    /// Hands the cursor and the points in the sphere to the visual.
    virtual void updateVisualizationNode(Vec2i point, const std::vector<Vec3f>& points, unsigned cursorRadius);

    void init();
    void remove();
    void initOverlay();
    void removeOverlay();
    void updateScene();
    void computeRadiusAndBounds();
    /// Where the tangents from the origin touch the circle.
    static void computeCircleTouchingPoints(SVec2d<float> centre, float radius, SVec2d<float>& first,
                                            SVec2d<float>& second);
    /// Of the depths of the latest complete frame, in the scene's coordinates.
    std::vector<Vec3f> getPointsInSphere(Vec2i cursor) const;

    SmartPtr<Yx::BaseViewer> m_currentViewer, m_inputViewer;
    bool m_overlayUp = false;
    float m_radius = 0;
    unsigned m_cursorRadius = UnknownRadius;
    Vec3f m_boundsMin{Yx::Box::Huge, Yx::Box::Huge, Yx::Box::Huge};
    Vec3f m_boundsMax{-Yx::Box::Huge, -Yx::Box::Huge, -Yx::Box::Huge};
    /// The surface point under the cursor, in the scene's coordinates.
    Vec3f m_centre{Yx::Box::Huge, Yx::Box::Huge, Yx::Box::Huge};
    Rgba8 m_highlightColor{255, 255, 0, 160};
    SmartPtr<DepthBufferSelector> m_depthSelector;
    std::unique_ptr<Yx::BrushSelectionPath> m_brushPath;
    SmartPtr<_3BrushSelectionVis> m_brushVisual;

private:
    mutable ReadWriteLock m_fallbackLock;
};

} // namespace Yx3d
