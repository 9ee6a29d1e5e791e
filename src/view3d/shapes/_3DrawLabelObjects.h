#pragma once

#include "view3d/shapes/_3LabelObject.h"

namespace Yx3d {

/// Draws the labels of a scene, the nearest first. The host puts one directly below each scene's root; labels come
/// and go with their nodes. The list works on any thread.
class _3DrawLabelObjects : public _3Object {
    KW_CLASS(_3DrawLabelObjects, _3Object)
public:
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    bool comesLast() const override { return true; }
    int draw3d(Draw3dInfo& info) override;

    bool isLabelRegistered(const _3LabelObject* label) const;
    /// Keeps the label alive. A second time changes nothing.
    void registerLabel(_3LabelObject* label);
    void unregisterLabel(_3LabelObject* label);
    /// Takes in all labels of the scene, if this is a child of its root.
    void registerExistingLabels();
    void unregisterAllRegisteredLabels();

private:
    void sortByDistanceTo(const Vec3f& eye);
    /// Null past the end.
    SmartPtr<_3LabelObject> labelAt(size_t index) const;

    /// Comes after the model lock, and is never held while a label draws or is destroyed.
    mutable std::mutex m_protectLabels;
    std::vector<SmartPtr<_3LabelObject>> m_labels;
};

} // namespace Yx3d
