#pragma once

#include "view3d/interaction/NavigationHandler.h"
#include "view3d/selection/PolygonTrace.h"
#include "view3d/selection/SelectionToolSupport.h"

namespace Yx3d {

/// Selects scan points with a polygon that the user clicks on the view: each click adds a corner, a line follows the
/// cursor, and a double click hands the polygon's frustum to the application in the current selection mode. The
/// corners are kept on the camera's near plane too, so that the line stays on the scene when the camera moves.
/// The line is drawn in the view's secondary scene over a grabbed picture. UI thread.
class SelectPoly3dHandlerNew : public Base3dHandler {
    KW_CLASS(SelectPoly3dHandlerNew, Base3dHandler)
public:
    explicit SelectPoly3dHandlerNew(int typeCode = HandlerType::Flying);
    ~SelectPoly3dHandlerNew() override;

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnKeyUp(unsigned key) override;
    bool OnKillFocus() override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    void informActivated(bool active) override;

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// The corners clicked so far, as the mouse gave them.
    const std::vector<SVec2d<double>>& getCorners() const { return m_trace.getCorners(); }
    const SmartPtr<_3Polygon2d>& getOverlay() const { return m_trace.getOverlay(); }

protected:
    void blockPointLoaderUpdates();
    void unblockPointLoaderUpdates();
    void initOverlay();
    /// Says in the status bar what the tool waits for, and whether Escape takes begun corners away or ends the tool.
    void showPrompt() const;
    void removeOverlay();
    void updateLines(Vec2i point);
    void updateScene();
    void extract3dPolygonBoundary();
    void convert3dTo2d();
    void create_polygon();
    /// Twice the signed area of the clicked corners, as z.
    Vec3d<double> calcNormal() const;
    bool OnEscKey();

private:
    void init();
    void observeCamera(bool observe);

    SmartPtr<Yx::BaseViewer> m_activeViewer, m_inputViewer;
    PolygonTrace m_trace;
    bool m_overlayReady = false;
    PointLoaderBlock m_pointLoaderBlock;
};

} // namespace Yx3d
