#pragma once

#include "view3d/interaction/ManipulatingHandlerBehaviour.h"

namespace Yx3d {

class ObjectManipulatingInterface;

/// Turns the manipulated object without handles. Each step goes to the model at once and records no undo step.
class CommonObjectRotatingBehaviour : public ManipulatingHandlerBehaviour {
public:
    bool endsOnEscape() const override { return true; }
    /// The view's own keys, such as Backspace, O, P and C, stay the view's while the object turns by the arrows.
    bool processKeyDown(unsigned key) override { return processCommonKeysStrokes(key); }
    bool processKeysTimer() override { return processCommonKeysDown(); }
    /// Tell again what the mode does, or that nothing is selected for it.
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processSelectionByClick() override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::ObjectRoll; }

    /// About a world axis through the object's origin, which stays.
    void rotateObject(const Vec3f& axis, double angle);
    /// About an axis of the object's own frame.
    void rotateAboutLocalAxis(const Vec3d<double>& axis, double angle);
    /// How far the cursor has turned around the object on the screen, counter-clockwise in the picture.
    double screenAngleAroundObject(Vec2i current, Vec2i previous) const;

protected:
    static ObjectManipulatingInterface& state();
};

/// A drag turns about the view's vertical and horizontal axes: a drag across the whole view by a full and half turn.
/// The arrow keys turn too, faster with Shift.
class ObjectRotatingBehaviour : public CommonObjectRotatingBehaviour {
public:
    bool processKeysTimer() override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    String prompt() const override;
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::ObjectExamine; }

    void rotateByMouseDelta(Camera& camera, int dx, int dy, float angle);

private:
    float m_rateX = 0, m_rateY = 0;
};

/// Rolls about the line of sight, following the cursor around the object; Left and Right roll too.
class ObjectRollingBehaviour : public CommonObjectRotatingBehaviour {
public:
    bool processKeysTimer() override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    String prompt() const override;

private:
    Vec3f rollAxis() const;
};

/// Turns about one of the object's own axes, following the cursor around the object.
class ObjectLocalRotationBehaviour : public CommonObjectRotatingBehaviour {
public:
    explicit ObjectLocalRotationBehaviour(const Vec3d<double>& axis) : m_localAxis(axis) {}
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    String prompt() const override;

private:
    Vec3d<double> m_localAxis;
};

class ObjectLocalRotationBehaviourX : public ObjectLocalRotationBehaviour {
public:
    ObjectLocalRotationBehaviourX() : ObjectLocalRotationBehaviour({-1, 0, 0}) {}
};

class ObjectLocalRotationBehaviourY : public ObjectLocalRotationBehaviour {
public:
    ObjectLocalRotationBehaviourY() : ObjectLocalRotationBehaviour({0, -1, 0}) {}
};

class ObjectLocalRotationBehaviourZ : public ObjectLocalRotationBehaviour {
public:
    ObjectLocalRotationBehaviourZ() : ObjectLocalRotationBehaviour({0, 0, -1}) {}
};

/// Moves parallel to the screen: the surface point under the press follows the cursor. The arrow keys move too.
class ObjectTranslatingBehaviour : public ManipulatingHandlerBehaviour {
public:
    bool endsOnEscape() const override { return true; }
    /// The view's own keys stay the view's while the object moves by the arrows.
    bool processKeyDown(unsigned key) override { return processCommonKeysStrokes(key); }
    bool processKeysTimer() override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous) override;
    void processSelectionByClick() override;
    String prompt() const override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Pointer3d; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::ObjectTranslate; }

    /// By a world offset.
    void translateObject(const Vec3d<double>& offset);

private:
    Vec3f m_grabPoint;
    float m_grabDepth = 1;
};

} // namespace Yx3d
