#pragma once

#include "model/BaseViewer.h"
#include "model/Timer.h"
#include "view3d/Yx3d.h"
#include "view3d/viewer/HandlerType.h"
#include "window/CursorShape.h"

namespace Yx3d {

class _3Object;
class OglViewer;

/// The root of a 3D view's handlers: it knows which view they work on. Make them with `make`. UI thread.
class Base3dHandler : public Yx::EventHandler {
    KW_CLASS(Base3dHandler, Yx::EventHandler)
public:
    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer);
    /// True for a 3D view whose camera may leave its place.
    static bool isFreeViewer(const Yx::BaseViewer* viewer);
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return staticIsViewerSupported(viewer); }
    bool acceptKeyEvents() const override;

    void updateMouseCursor(Yx::CursorShape shape) const;

protected:
    explicit Base3dHandler(int typeCode) : EventHandler(typeCode) {}

    /// The viewer that the handler is installed in; outside any, the active one. May be null, as may its 3D view.
    SmartPtr<Yx::BaseViewer> getActiveViewer() const;
    SmartPtr<OglViewer> getOglViewer() const;
};

/// Selects by clicking. A click takes effect a moment later, so that a double click can still cancel it, and further
/// clicks on the same spot step through the levels of what was hit.
class NavigationHandler : public Base3dHandler {
    KW_CLASS(NavigationHandler, Base3dHandler)
public:
    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    /// Selects, and leaves the event to the host for its context menu.
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    void informActivated(bool active) override;

    /// False when nothing was selected.
    bool select(Vec2i point);

    /// True while the camera has to stay in its place.
    bool isNoMove() const override;
    void setNoMove(bool noMove) override { m_noMove = noMove; }
    /// Whether events are refused in a viewer without a 3D view.
    bool isOglViewerRequired() const { return m_oglViewerRequired; }
    void setOglViewerRequired(bool required) { m_oglViewerRequired = required; }

protected:
    explicit NavigationHandler(int typeCode) : Base3dHandler(typeCode) {}

    /// True when the press is on a handle of the current manipulator, and so belongs to that.
    bool checkHandlePicked(unsigned flags, Vec2i point);
    /// The press at hand makes no click: its release selects nothing.
    void cancelClick() { m_clickCancelled = true; }
    /// A click has selected what lay under it, or cleared the selection.
    virtual void clickHasSelected() {}

private:
    bool lacksOglViewer() const;
    bool acceptsLButton() const;
    void OnLButtonUpDelayed();

    bool m_noMove = false;
    bool m_oglViewerRequired = true;
    Vec2f m_pixelsPerCm;

    bool m_clickCancelled = true; ///< There has been no press, or it has turned into a drag.
    bool m_repeatClick = false;   ///< The cursor has stayed where the last click selected.
    bool m_ignoreButtonUp = false;
    Vec2i m_buttonDownPoint, m_buttonUpPoint, m_lastClickPoint;
    Yx::Timer m_delayedButtonUp{[this] { OnLButtonUpDelayed(); }};
};

} // namespace Yx3d
