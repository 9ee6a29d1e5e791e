#pragma once

#include "view3d/interaction/NavigationHandler.h"
#include "view3d/selection/PolygonTrace.h"

namespace Yx {
class PtSelectionFormula;
}

namespace Yx3d {

/// The older polygon tool: the user clicks the corners of a polygon, closes it with a double click, and right-clicks
/// inside it for a menu that deletes the scan points inside it or outside it, or clears it. What the view shows from
/// the scans' databases is deleted there, as one deletion that "Undo Delete" takes back; grids without a database lose
/// their points for good. Deleting inside ends the polygon, and the next click starts another. The corners stay on the
/// camera's near plane, so the polygon keeps to the world when the camera moves. UI thread.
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

    const SmartPtr<_3Polygon2d>& getSelPolygon() const { return m_trace.getOverlay(); }
    const std::vector<SVec2d<double>>& getClickedPoints() const { return m_trace.getCorners(); }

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
    /// What the view's camera sees inside the polygon now, or outside it.
    SmartPtr<Yx::PtSelectionFormula> polygonFormula(bool inside) const;
    /// Whether there was something to delete.
    bool deleteInDataBases(bool inside);
    void observeCamera(bool observe);
    /// Says in the status bar what the tool waits for, corners or the right click that deletes around a polygon, and
    /// whether Escape takes begun corners away or ends the tool.
    void showPrompt() const;
    /// The view to draw the line in: none once the viewer that the handler started in is gone.
    SmartPtr<OglViewer> lineView() const;

    PolygonTrace m_trace;
    bool m_overlayActive = false;
    SmartPtr<Yx::BaseViewer> m_activeViewer, m_inputViewer;
};

} // namespace Yx3d
