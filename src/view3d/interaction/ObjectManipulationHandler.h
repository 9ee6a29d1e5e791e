#pragma once

#include "view3d/interaction/ManipulatingHandler.h"

namespace Yx3d {

class _3Transform;

/// Serves one drag of a manipulator handle, or one keypad step: it finds the manipulator above the handle, gives the
/// drag to the behaviour of the handle's kind, and at the release hands the view back. Install it as a temporary
/// handler. UI thread.
class ObjectManipulationHandler : public ManipulatingHandler {
    KW_CLASS(ObjectManipulationHandler, ManipulatingHandler)
public:
    /// `lButtonDown` when a press starts it, so that the moves drag. `registrationOnly` goes to an axis scale, whose
    /// handle then scales from the object's centre.
    explicit ObjectManipulationHandler(bool lButtonDown = false, bool registrationOnly = false);
    ~ObjectManipulationHandler() override;

    /// Starts the drag with a press at `point`. Without a manipulator above the handle, the handler leaves at its next
    /// event; with a handle of no known kind, it has no behaviour.
    void setHandle(SmartPtr<_3Object> handle, unsigned flags, Vec2i point);
    /// Looks for the transform named "Manipulator" above the stored handle.
    bool setupManipulator(const SmartPtr<_3Object>& handle);
    void setManipulator(SmartPtr<_3Transform> manipulator);
    const SmartPtr<_3Object>& getHandle() const { return m_handle; }
    const SmartPtr<_3Transform>& getManipulator() const { return m_manipulator; }

    bool OnLButtonUp(unsigned flags, Vec2i point) override;

private:
    SmartPtr<_3Object> m_handle;
    SmartPtr<_3Transform> m_manipulator;
    bool m_registrationOnly;
};

/// The modes in which a drag anywhere moves, turns or rolls the selected object, and the arrow keys do so too.
class ObjectTranslatingHandler : public ManipulatingHandler {
    KW_CLASS(ObjectTranslatingHandler, ManipulatingHandler)
public:
    ObjectTranslatingHandler();
};

class ObjectRotatingHandler : public ManipulatingHandler {
    KW_CLASS(ObjectRotatingHandler, ManipulatingHandler)
public:
    ObjectRotatingHandler();
};

class ObjectRollingHandler : public ManipulatingHandler {
    KW_CLASS(ObjectRollingHandler, ManipulatingHandler)
public:
    ObjectRollingHandler();
};

/// These three turn about one of the object's own axes.
class ObjectRotatingXHandler : public ManipulatingHandler {
    KW_CLASS(ObjectRotatingXHandler, ManipulatingHandler)
public:
    ObjectRotatingXHandler();
};

class ObjectRotatingYHandler : public ManipulatingHandler {
    KW_CLASS(ObjectRotatingYHandler, ManipulatingHandler)
public:
    ObjectRotatingYHandler();
};

class ObjectRotatingZHandler : public ManipulatingHandler {
    KW_CLASS(ObjectRotatingZHandler, ManipulatingHandler)
public:
    ObjectRotatingZHandler();
};

} // namespace Yx3d
