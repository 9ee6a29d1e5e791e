#pragma once

#include "model/Shapes.h"
#include "view3d/interaction/ManipulatingHandlerBehaviour.h"
#include "view3d/interaction/NavigationHandler.h"

#include <memory>
#include <optional>

namespace Yx3d {

class DepthBufferSelector;

/// Gives a view its mode: it hands the events to a behaviour, which its subclass chooses, and shows that behaviour's
/// cursors. The wheel, the zoom keys and the manipulator's keys work alike in every mode, and so are its own.
class ManipulatingHandler : public NavigationHandler {
    KW_CLASS(ManipulatingHandler, NavigationHandler)
public:
    explicit ManipulatingHandler(int typeCode);
    ~ManipulatingHandler() override;
    void informActivated(bool active) override;

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    bool OnRButtonDown(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMButtonDown(unsigned flags, Vec2i point) override;
    bool OnMButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnKeyDown(unsigned key, bool isRepeat) override;
    bool OnKeyUp(unsigned key) override;
    bool On3DMouse(const Yx::Mouse3dMotion& motion) override;
    bool On3DMouseZero() override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    /// Ends the drag and the key motion in progress where they are: their releases go elsewhere, if anywhere.
    bool OnKillFocus() override;

    /// Makes the handler leave at the end of the event at hand, or of the next one.
    void requestDeletion() { m_deletionRequested = true; }
    /// Null for a handler without a mode.
    ManipulatingHandlerBehaviour* getLeftMouseButtonBehaviour() const { return m_leftMouseButtonBehaviour.get(); }

    /// The first selected object, if the view shows it; else null.
    static SmartPtr<Yx::Object> checkSelectedObject(const OglViewer* view);

    /// Whether the handler is a mode that moves or turns the selected object, which Escape ends.
    bool isObjectMode() const { return m_leftMouseButtonBehaviour && m_leftMouseButtonBehaviour->endsOnEscape(); }
    /// Makes `mode` the viewer's object mode in place of the way of moving that it has: examining, flying or walking,
    /// which the mode gives back as it ends. A mode that takes the place of another gives back what the first took.
    static void startObjectMode(Yx::BaseViewer& viewer, SmartPtr<ManipulatingHandler> mode);
    /// Ends the object mode that the viewer runs, if it runs one, and gives the viewer back its way of moving: a tool
    /// that is chosen in its place comes back to that, not to the mode.
    static void endObjectMode(Yx::BaseViewer& viewer);

protected:
    /// It takes over at the next activation or left press.
    void setLeftMouseButtonBehaviour(std::shared_ptr<ManipulatingHandlerBehaviour> behaviour)
    {
        m_leftMouseButtonBehaviour = std::move(behaviour);
    }
    /// Whether this handler has seen the press of a button that is down.
    bool isLButtonEnabled() const { return m_lButtonEnabled; }
    bool isRButtonEnabled() const { return m_rButtonEnabled; }
    void enableLButton(bool down);
    void enableRButton(bool down) { m_rButtonEnabled = down; }
    void clickHasSelected() override;

private:
    using CursorQuery = Yx::CursorShape (ManipulatingHandlerBehaviour::*)() const;

    void setCurrentBehaviour(std::shared_ptr<ManipulatingHandlerBehaviour> behaviour);
    void showCursor(CursorQuery shape) const;
    void showRestingCursor() const;
    void noteBothButtons();
    void updateViewStatusBar() const;
    /// Leaves if that was asked for.
    void checkForDeletion();
    void finishEvent();
    bool leaveAtOnce();

    void zoomToCursor(OglViewer& view, Camera& camera, Vec2i point, float amount);
    void onWheelAtRest();
    void show3dMouseStep(OglViewer& view) const;

    void OnTimer();
    /// Hands the view back the way of moving that this handler's mode was instead of.
    bool endMode();
    /// Ends the keys' motion, and with it their hold on measuring.
    void stopKeyMotion();
    bool handleManipulatorKeyboardInput(unsigned key);
    void handleManipulatorKeyboardInputEnd(unsigned key);

    /// Where the drag was last. A drag that one handler starts may go on in another.
    static inline Vec2i s_prevPoint;

    std::shared_ptr<ManipulatingHandlerBehaviour> m_leftMouseButtonBehaviour, m_currentBehaviour;
    /// Of an object mode: the view's way of moving before it, which it gives back; null for the view's first one.
    SmartPtr<Yx::EventHandler> m_navigationBefore;
    bool m_deletionRequested = false;
    bool m_lButtonEnabled = false, m_rButtonEnabled = false, m_bothButtonsDown = false;
    /// While this handler serves a press of the left button, and while its timer repeats the keys held: the fits of
    /// what they move are measured once it comes to rest, not at each step. Every way that the handler lets go of the
    /// button or stops the timer ends its hold: a release, Escape, a lost focus, another tool, the view's end.
    Yx::ObjectFit::MeasureLaterWhile m_buttonHold, m_keysHold;
    /// Grows while a key turns the manipulator, also as each repeat brings in a handler of its own.
    static inline float s_keyRotationStep = 0;
    float m_wheelDistance = 0; ///< To the target of the last zoom.
    /// What the wheel zooms towards is read from all that is drawn, and from the scan points alone.
    SmartPtr<DepthBufferSelector> m_depthSelector, m_scanDepthSelector;
    Yx::Timer m_motionTimer{[this] { OnTimer(); }};
    /// While the scan points' depths are read, every frame draws its points at full size: they are read only while
    /// the wheel turns.
    Yx::Timer m_wheelAtRest{[this] { onWheelAtRest(); }};
};

} // namespace Yx3d
