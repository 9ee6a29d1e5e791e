#pragma once

#include "base/Mat4d.h"
#include "model/RootObject.h"
#include "view3d/interaction/ManipulatingHandlerBehaviour.h"

namespace Yx3d {

class ObjectManipulationHandler;
class _3ManipulatorVisHelper;
class _3Transform;
class _3Object;

/// What a drag on one handle of a manipulator has in common: the handle, the manipulator whose first child is the
/// manipulated object, the aid that shows the drag, and at the release the last transform with an undo step. The
/// ObjectManipulationHandler that picked the handle makes one for each press. UI thread.
class ObjectManipulationHandlerBehavior : public ManipulatingHandlerBehaviour {
public:
    explicit ObjectManipulationHandlerBehavior(ObjectManipulationHandler& handler);
    ~ObjectManipulationHandlerBehavior() override;

    void processLButtonMove(unsigned, Vec2i&, Vec2i) override {}
    /// Gives the manipulator back the transform that it had at the press, and records nothing to undo.
    bool cancelDrag() override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::ScaleProportional; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::ScaleProportional; }
    Yx::CursorShape getCursorShapeRLDown() const override { return Yx::CursorId::ScaleProportional; }

    const SmartPtr<_3ManipulatorVisHelper>& getVisHelper() const { return m_visHelper; }
    const SmartPtr<_3Transform>& getManipulator() const { return m_manipulator; }

    /// Sets the manipulator's transform, under the scene lock of all views. The first of a drag puts the transform
    /// before it into the undo list when that is empty. `final` marks the last of a drag.
    void setTrafo(const Mat4f& trafo, bool final);
    /// Appends to the undo list, empties the redo list and offers the floating tool bar.
    void recordTrafoUndoStep(const Mat4f& trafo);
    /// The handler leaves before its behaviour; this forgets it.
    void forgetHandler() { m_handler = nullptr; }
    /// Runs the host's command "Host:HideFloatingToolbar" when that is enabled.
    static void hideFloatingToolbar();

protected:
    void processLorMButtonUp(unsigned flags, Vec2i point) override;
    /// Blocks refinement for a few frames, so that frames stay cheap while dragging.
    void holdOffRefinement() const;
    /// The manipulator's output transform, or the identity.
    Mat4d<double> manipulatorTrafo() const;

    ObjectManipulationHandler* m_handler;
    SmartPtr<_3Object> m_handle;
    SmartPtr<_3Transform> m_manipulator;
    SmartPtr<_3ManipulatorVisHelper> m_visHelper;
    float m_rotationAngle = 0;
    /// The manipulator's transform at the press.
    Mat4f m_startTrafo;
    /// What the drag changed of the model, which Escape takes back.
    Yx::TakeBackMark m_changes;

private:
    void setupFromHandler();
};

/// Drags the object in the plane through its centre whose normal points at the handle. The point of the plane under
/// the cursor keeps its offset from the centre.
class ObjectManipulationMove2DBehavior : public ObjectManipulationHandlerBehavior {
public:
    using ObjectManipulationHandlerBehavior::ObjectManipulationHandlerBehavior;

    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::CameraFly; }
    Yx::CursorShape getCursorShapeRLDown() const override { return getCursorShapeDown(); }

    /// False when the plane is seen at 75 degrees or more off its normal, where a drag would throw the object far.
    bool checkViewAngle() const;

private:
    Vec3f m_moveNormal;
};

/// Turns the object about one of its own axes through its centre, by how far the cursor turns around that centre.
class ObjectManipulationRotateBehavior : public ObjectManipulationHandlerBehavior {
public:
    using ObjectManipulationHandlerBehavior::ObjectManipulationHandlerBehavior;

    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::CameraFly; }
    Yx::CursorShape getCursorShapeRLDown() const override { return getCursorShapeDown(); }

    /// 0, 1 or 2.
    void setRotationAxis(int axis) { m_rotationAxis = axis; }
    int getRotationAxis() const { return m_rotationAxis; }
    float getRotationAngle() const { return m_rotationAngle; }
    /// In radians, counter-clockwise about the axis.
    virtual void rotateByAngle(float angle);

private:
    int m_rotationAxis = 0;
};

/// Stretches or shrinks the object along the axis of the handle.
class ObjectManipulationScale1DBehavior : public ObjectManipulationHandlerBehavior {
public:
    using ObjectManipulationHandlerBehavior::ObjectManipulationHandlerBehavior;

    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::CameraFly; }
    Yx::CursorShape getCursorShapeRLDown() const override { return getCursorShapeDown(); }

    /// True: both faces move. False: the face opposite the handle stays.
    void setScaleFromCentre(bool fromCentre) { m_scaleFromCentre = fromCentre; }
    bool getScaleFromCentre() const { return m_scaleFromCentre; }

private:
    bool m_scaleFromCentre = false;
};

/// Scales the object evenly, by how far the cursor moves at the manipulator's depth against the camera's distance.
class ObjectManipulationScaleProportionalBehavior : public ObjectManipulationHandlerBehavior {
public:
    explicit ObjectManipulationScaleProportionalBehavior(ObjectManipulationHandler& handler);

    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    Yx::CursorShape getCursorShapeRLDown() const override { return getCursorShapeDown(); }
};

} // namespace Yx3d
