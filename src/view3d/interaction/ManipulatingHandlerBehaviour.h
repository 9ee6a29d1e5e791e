#pragma once

#include "model/EventHandler.h"
#include "view3d/camera/NavigationCtrl.h"
#include "window/CursorShape.h"

#include <optional>

namespace Yx3d {

class ObjectManipulatingInterface;
class OglViewer;

/// One mode of a ManipulatingHandler, which hands it the events of a view. This base has what the modes share: the
/// common keys, panning and the roll zone. An operation that answers true has moved something. UI thread.
class ManipulatingHandlerBehaviour {
public:
    /// Turns radians into the navigation controller's units of ten degrees.
    static constexpr float defaultTurningRate = 5.729578f;
    static constexpr Vec2i initialFirstClick{-1, -1};

    ManipulatingHandlerBehaviour();
    ManipulatingHandlerBehaviour(const ManipulatingHandlerBehaviour&) = delete;
    virtual ~ManipulatingHandlerBehaviour();

    virtual void setOglViewer(OglViewer* viewer);
    virtual void processActiveViewChange() {}
    /// What the mode waits for, which the status bar shows when it starts; empty for a mode that says nothing.
    virtual String prompt() const { return {}; }
    /// Whether a click also selects what lies under it, as it does in the view's plain navigation. A mode whose clicks
    /// pick points answers false, so that the object that it works on stays selected.
    virtual bool selectsOnClick() const { return true; }
    /// After a click has changed the selection.
    virtual void processSelectionByClick() {}

    virtual bool processKeyDown(unsigned /*key*/) { return false; }
    virtual bool processKeyUp(unsigned key);
    /// Acts on the keys that are held. It is called again and again for as long as it answers true.
    virtual bool processKeysTimer() { return false; }

    virtual void processLButtonDown(unsigned /*flags*/, Vec2i) {}
    virtual void processLButtonDblClick(unsigned /*flags*/, Vec2i) {}
    /// A behaviour that moves the cursor changes `point` to match.
    virtual void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) = 0;
    virtual void processLButtonUp(unsigned flags, Vec2i point) { processLorMButtonUp(flags, point); }
    virtual void processMButtonDown(unsigned /*flags*/, Vec2i) {}
    virtual void processMButtonMove(unsigned /*flags*/, Vec2i& /*point*/, Vec2i /*previous*/) {}
    virtual void processMButtonUp(unsigned flags, Vec2i point) { processLorMButtonUp(flags, point); }

    /// Escape during a left drag: puts back what the drag has changed and answers whether there was anything. This
    /// base puts back the manipulated object as it was at the press, when the drag has moved it.
    virtual bool cancelDrag();
    /// Whether Escape between drags ends the mode and gives the view its navigation back, as Escape ends a tool. The
    /// view's own ways of moving are no tool, and stay.
    virtual bool endsOnEscape() const { return false; }

    virtual bool process3dMouse(const Yx::Mouse3dMotion&) { return false; }
    virtual bool process3dMouseZero() { return false; }

    /// With no button down, with the left one, with left and right, and for the middle one.
    virtual Yx::CursorShape getCursorShapeUp() const = 0;
    virtual Yx::CursorShape getCursorShapeDown() const = 0;
    virtual Yx::CursorShape getCursorShapeRLDown() const { return getCursorShapeDown(); }
    virtual Yx::CursorShape getCursorShapeMDown() const { return getCursorShapeDown(); }

    void setFirstClick(Vec2i point) { m_firstClick = point; }
    /// What the object behaviours work on; the same for all of them.
    static ObjectManipulatingInterface& objManipulator();
    /// The zone is the rim of the navigation circle, or else a band at either side of the view.
    bool isMouseInRollZone(Vec2i point, bool circular) const;
    void enableRollZone(bool enable) { m_rollZoneEnabled = enable; }
    bool isRollZoneEnabled() const { return m_rollZoneEnabled; }
    /// Makes the movement keys turn instead. Only the first call counts until G has been released.
    void setAlternativeMovement(bool on);

protected:
    virtual void processLorMButtonUp(unsigned /*flags*/, Vec2i) {}

    /// Whether it is down now.
    static bool key(unsigned code);
    /// Shift, and Ctrl.
    static bool keyAccel();
    static bool keyNavMod();
    static bool isRightMouseButtonPressed();
    static Pace pace() { return keyAccel() ? Pace::Accelerated : Pace::Plain; }

    // Null without a view.
    SmartPtr<Camera> camera() const;
    SmartPtr<NavigationCtrl> navigation() const;
    SmartPtr<Yx::BaseViewer> hostViewer() const;
    /// The origin of the manipulated object in the view's coordinates.
    Vec3f manipulatedObjectInView() const;
    bool isSmartHandlerActive() const;

    /// Runs the command of a key, if it has one. Never takes the key.
    static bool processCommonKeysStrokes(unsigned key);
    /// Rising, sinking, rolling and the camera commands, for the keys that are held.
    bool processCommonKeysDown();
    bool isRiseKeyDown() const;
    bool isSinkKeyDown() const;

    /// The angles for one pixel across and down. They shrink as the view is zoomed in.
    virtual Vec2f computeTurningAngles(float rate) const;
    /// Turns as far as a drag of that many pixels across would. Returns the angles for one pixel.
    Vec2f turnVertHor(float pixels, bool vertical, bool keepLevel);

    /// The surface that was under the press follows the cursor.
    void panButtonDown(Vec2i point);
    void panButtonMove(Vec2i point, Vec2i previous);
    /// Keeps a drag going by taking the cursor from one edge of the view to the other.
    void setContinuousMousePos(Vec2i& point) const;

    void animateLookAtPoint(const Vec3f& point);
    /// The point of a surface that a click at the pixel or close to it names, as every tool takes it (see
    /// `surfacePointClickedAt`): on the scans, the scan point, not the depth that is drawn in front of it.
    std::optional<Vec3f> convertPixelCoordTo3DCoord(Vec2i pixel) const;

    SmartPtr<OglViewer> m_viewer;
    Vec2i m_firstClick = initialFirstClick;
    bool m_alternativeMovement = false;

private:
    bool m_alternativeMovementArmed = true;
    bool m_rollZoneEnabled = false;
    std::optional<Vec3f> m_panDepthPick;
    SVec2d<double> m_panScale; ///< For one pixel, when there was no surface to hold on to.
};

} // namespace Yx3d
