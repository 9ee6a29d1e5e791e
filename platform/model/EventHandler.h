#pragma once

#include "base/Vec.h"
#include "model/Observer.h"

namespace Yx {

class BaseViewer;

/// One report of a six-axis mouse.
struct Mouse3dMotion {
    Vec3d<double> translation;
    Vec3d<double> rotation;
    double factor = 0; ///< Scales all six; as a rule the time since the last report.
};

/// Gives a viewer's input its meaning. An event returns true when it was taken. UI thread.
/// Positions count from the top left of the view; `flags` are the buttons and modifiers that are down.
/// A double click arrives as press, release, double click, release.
class EventHandler : public Observer {
    KW_CLASS(EventHandler, Observer)
public:
    explicit EventHandler(int typeCode) : m_typeCode(typeCode) {}

    int getType() const { return m_typeCode; }
    /// The viewer that the handler is installed in, or null.
    BaseViewer* getViewer() const { return m_viewer; }
    /// A temporary handler serves one gesture and then leaves.
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }

    virtual bool OnLButtonDown(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnLButtonUp(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnRButtonDown(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnRButtonUp(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnMButtonDown(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnMButtonUp(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnLButtonDblClk(unsigned /*flags*/, Vec2i) { return false; }
    virtual bool OnMouseMove(unsigned /*flags*/, Vec2i) { return false; }
    /// `delta` is 120 a notch.
    virtual bool OnMouseWheel(unsigned /*flags*/, int /*delta*/, Vec2i) { return false; }
    virtual bool OnKeyDown(unsigned /*key*/, bool /*isRepeat*/) { return false; }
    virtual bool OnKeyUp(unsigned /*key*/) { return false; }
    virtual bool OnKillFocus() { return false; }
    /// The handler's viewer has got the focus, or the input.
    virtual bool OnActiveViewChanged() { return false; }
    virtual bool OnInputViewChanged() { return false; }
    virtual bool OnSize(Vec2i) { return false; }
    virtual bool On3DMouse(const Mouse3dMotion&) { return false; }
    virtual bool On3DMouseZero() { return false; }

    /// The handler has become, or has stopped being, its viewer's current one.
    virtual void informActivated(bool /*active*/) {}
    /// Gives the viewer back to its regular handler.
    virtual void leave();

    virtual bool isViewerSupported(const BaseViewer* viewer) const { return viewer != nullptr; }
    virtual bool acceptKeyEvents() const { return true; }
    /// True for a handler that chooses between modes by itself, from where the cursor is.
    virtual bool isSmartHandlerActive() const { return false; }
    virtual bool isNoMove() const { return false; }
    virtual void setNoMove(bool) {}

private:
    friend class BaseViewer;

    const int m_typeCode;
    BaseViewer* m_viewer = nullptr;
    bool m_temporary = false;
};

} // namespace Yx
