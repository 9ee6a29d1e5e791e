#pragma once

#include "view3d/interaction/NavigationHandler.h"

namespace Yx3d {

class Camera;
class _3Polygon2d;

/// The older polygon tool: the user clicks the corners of a polygon, closes it with a double click, and right-clicks
/// inside it for a menu that deletes the scan points inside it or outside it, or clears it. Deleting works on the
/// loaded grids of the view's scans, for good, without undo. The corners stay on the camera's near plane, so the
/// polygon keeps to the world when the camera moves. UI thread.
class SelectPoly3dHandler : public Base3dHandler {
    KW_CLASS(SelectPoly3dHandler, Base3dHandler)
public:
    /// The ids of the menu's commands.
    enum MenuCommand : unsigned { ID_DEL_INS_SEL = 47108, ID_DEL_OUT_SEL = 47109, ID_REM_SEL = 47110 };

    explicit SelectPoly3dHandler(int typeCode = HandlerType::Flying);
    ~SelectPoly3dHandler() override;

    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned, int, Vec2i) override { return true; }
    bool OnKeyUp(unsigned key) override;
    bool OnKillFocus() override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    void informActivated(bool active) override;
    /// A command of the menu. The three ids are taken, but act only with code 0 and no extra.
    bool OnCmdMsg(unsigned id, int code, void* extra);

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    const SmartPtr<_3Polygon2d>& getSelPolygon() const { return m_polygon; }
    const std::vector<SVec2d<double>>& getClickedPoints() const { return m_clicked; }

protected:
    void init();
    void initOverlay();
    void removeOverlay();
    void updateLines(Vec2i cursor);
    void create_polygon();
    void extract3dPolygonBoundary();
    void convert3dTo2d();
    void updateScene();
    void deletePoints(bool inside);

private:
    void observeCamera(bool observe);

    std::vector<SVec2d<double>> m_clicked; ///< Window pixels from the top.
    std::vector<Vec3f> m_boundary;         ///< On the near plane, in the scene's coordinates.
    bool m_skipNextButtonUp = false;
    bool m_overlayActive = false;
    SmartPtr<_3Polygon2d> m_polygon;
    SmartPtr<Yx::BaseViewer> m_activeViewer, m_inputViewer;
    SmartPtr<Camera> m_observedCamera;
};

} // namespace Yx3d
