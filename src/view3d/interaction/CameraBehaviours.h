#pragma once

#include "view3d/interaction/ManipulatingHandlerBehaviour.h"

namespace Yx3d {

class DepthBufferSelector;
class ManipulatingHandler;

/// What the ways of moving the camera share: a double click flies to what it hit, and the middle button pans.
class BaseCameraBehaviour : public ManipulatingHandlerBehaviour {
public:
    explicit BaseCameraBehaviour(ManipulatingHandler& owner) : m_owner(owner) {}

    bool processKeyDown(unsigned key) override;
    void processLButtonDblClick(unsigned flags, Vec2i point) override;
    void processMButtonDown(unsigned flags, Vec2i point) override;
    void processMButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }

protected:
    /// The arrows, and W, S, A and D.
    static bool isForwardKeyDown();
    static bool isBackKeyDown();
    static bool isLeftKeyDown();
    static bool isRightKeyDown();

    bool isNoMove() const;
    bool isLockedView() const;
    /// True in the handler that chooses between examining and flying.
    bool isCombined() const;
    /// Whether the drag began in the roll zone.
    bool isRolling() const;
    void showRollIndicator() const;
    /// True when it was shown.
    bool hideRollIndicator() const;
    void rollWithDrag(Vec2i point, Vec2i previous) const;
    /// The drag with both buttons: up and down moves along the view.
    void slideWithDrag(Vec2i& point, Vec2i drag, bool keepHeight) const;

    /// A 3D mouse's motion in radians and along the camera's axes, slower in a narrow view.
    struct Step3d {
        Step3d(const Yx::Mouse3dMotion& motion, const Camera& camera);
        Vec3d<double> shift;
        float tilt, heading, roll;
    };

private:
    ManipulatingHandler& m_owner;
};

/// Orbits the rotation centre, which it keeps on the surface in the middle of the view.
class CameraExaminingBehaviour : public BaseCameraBehaviour {
public:
    explicit CameraExaminingBehaviour(ManipulatingHandler& owner);
    ~CameraExaminingBehaviour() override;
    void setOglViewer(OglViewer* viewer) override;

    bool processKeyUp(unsigned key) override;
    bool processKeysTimer() override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    void processLButtonUp(unsigned flags, Vec2i point) override;
    void processMButtonDown(unsigned flags, Vec2i point) override;
    void processMButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    /// With Shift, makes the surface under the cursor the rotation centre.
    void processMButtonUp(unsigned flags, Vec2i point) override;
    bool process3dMouse(const Yx::Mouse3dMotion& motion) override;
    bool process3dMouseZero() override;

    Yx::CursorShape getCursorShapeDown() const override;
    Yx::CursorShape getCursorShapeRLDown() const override { return Yx::CursorId::Run3d; }
    Yx::CursorShape getCursorShapeMDown() const override { return Yx::CursorId::CameraTranslate; }

protected:
    void processLorMButtonUp(unsigned flags, Vec2i point) override;
    Vec2f computeTurningAngles(float rate) const override;

private:
    /// Does nothing unless the settings ask for it on this occasion, a Yx::NavigationSettings::Recentering.
    void recenterRotationPoint(int occasion);
    /// The surface that the middle of the view shows, or, where it shows nothing, of the squares about it the first
    /// that shows one, as every tool takes a click there.
    std::optional<Vec3f> surfaceAtTheMiddle();
    void endDepthReads();
    void showRotationPointWhileNavigating(bool show) const;
    bool isSimpleExamine() const;
    void levelIfSimpleExamine() const;
    void endGesture();
    bool moveWithKeys(NavigationCtrl& control) const;
    std::optional<Vec2f> orbitOfKeys() const;
    void apply3dMouse(const Yx::Mouse3dMotion& motion, Camera& camera, NavigationCtrl& control) const;

    Vec2f m_turningRate;
    /// Of all that is drawn, and of the scan points alone; null while not in use, since each costs in every frame.
    SmartPtr<DepthBufferSelector> m_depthSelector, m_scanDepthSelector;
    bool m_motion3dActive = false;
};

/// Looks around with the left button and moves with the keys.
class CameraSteeringBehaviour : public BaseCameraBehaviour {
public:
    bool processKeyUp(unsigned key) override;
    bool processKeysTimer() override;
    void processLButtonDown(unsigned flags, Vec2i point) override;

protected:
    /// A walker keeps the height, and cannot tip over.
    CameraSteeringBehaviour(ManipulatingHandler& owner, bool walking) : BaseCameraBehaviour(owner), m_walking(walking)
    {}

    void steerWithDrag(Vec2i& point, Vec2i previous, bool slide) const;
    void turnBy(const Step3d& step, const Camera& camera) const;

private:
    const bool m_walking;
    Vec2f m_turningRate;
};

class CameraFlyingBehaviour : public CameraSteeringBehaviour {
public:
    explicit CameraFlyingBehaviour(ManipulatingHandler& owner);

    bool processKeyUp(unsigned key) override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    bool process3dMouse(const Yx::Mouse3dMotion& motion) override;

    Yx::CursorShape getCursorShapeDown() const override;
    Yx::CursorShape getCursorShapeRLDown() const override;
    Yx::CursorShape getCursorShapeMDown() const override { return Yx::CursorId::CameraTranslate; }

protected:
    void processLorMButtonUp(unsigned flags, Vec2i point) override;
};

class CameraWalkingBehaviour : public CameraSteeringBehaviour {
public:
    explicit CameraWalkingBehaviour(ManipulatingHandler& owner) : CameraSteeringBehaviour(owner, true) {}

    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    bool process3dMouse(const Yx::Mouse3dMotion& motion) override;

    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::Walk; }
    Yx::CursorShape getCursorShapeRLDown() const override { return Yx::CursorId::Run3d; }
};

/// Pans with either button. Its keys push the scene, not the camera.
class CameraTranslatingBehaviour : public BaseCameraBehaviour {
public:
    using BaseCameraBehaviour::BaseCameraBehaviour;

    bool processKeysTimer() override;
    void processLButtonDown(unsigned flags, Vec2i point) override { processMButtonDown(flags, point); }
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override
    {
        processMButtonMove(flags, point, previous);
    }
    bool process3dMouse(const Yx::Mouse3dMotion& motion) override;
    Yx::CursorShape getCursorShapeDown() const override;
};

/// Turns about the vertical, with a drag around the middle of the view or with the arrows. It does not pan.
class CameraRollingBehaviour : public BaseCameraBehaviour {
public:
    using BaseCameraBehaviour::BaseCameraBehaviour;

    bool processKeyDown(unsigned) override { return false; }
    bool processKeysTimer() override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    void processMButtonDown(unsigned, Vec2i) override {}
    void processMButtonMove(unsigned, Vec2i&, Vec2i) override {}
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::CameraRoll; }

private:
    void turn(float radians) const;
};

} // namespace Yx3d
