#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx {
class CanvasViewer;
}

namespace Yx3d {

/// Brings the children of every view's copy of an aspect in line with those of its data-model object. It compares the
/// two lists, so it can run late, or once for many changes. Any thread.
class ChildMirror {
public:
    ChildMirror(_3Object& aspect, Yx::Object& object) : m_aspect(&aspect), m_object(&object) {}

    /// `message` is ChildrenAdded or ChildrenRemoved. Does nothing unless the aspect is the object's own. Views that
    /// the calling thread may not lock follow on the model's thread.
    void follow(Yx::Message message) const;

private:
    _3ObjectList findCopies() const;
    /// The nodes of a view below which the object's children may be; new ones go below the last.
    _3ObjectList findParentNodes(_3Object& copy) const;
    void queue(Yx::Message message) const;
    void addMissingNodes(_3Object& copy, OglViewer& viewer) const;
    void removeStaleNodes(_3Object& copy, OglViewer& viewer) const;
    Yx::ObjectList findUnmirroredChildren(_3Object& copy, const Yx::CanvasViewer& canvas) const;
    _3ObjectList findStaleNodes(_3Object& copy) const;

    SmartPtr<_3Object> m_aspect;
    SmartPtr<Yx::Object> m_object;
};

} // namespace Yx3d
