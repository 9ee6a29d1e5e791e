/*
 * Keeps the list of a scene's labels and draws them in the order of their distance to the camera.
 * Registering a label also makes this object an observer of its messages, so that `changedNotify`
 * can drop the label when it leaves; when the object itself joins or leaves, the whole list is
 * filled or emptied.
 */
#include "view3d/shapes/_3DrawLabelObjects.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

Yx::ExecReturn _3DrawLabelObjects::changedNotify(const Yx::Notification& change)
{
    if (change.message == Yx::Message::Joined && change.container == this) {
        registerExistingLabels();
    } else if (change.message == Yx::Message::Leaving) {
        if (change.container == this)
            unregisterAllRegisteredLabels();
        else if (auto* label = dynamicCast<_3LabelObject>(change.container))
            unregisterLabel(label);
    }
    return Base::changedNotify(change);
}

bool _3DrawLabelObjects::isLabelRegistered(const _3LabelObject* label) const
{
    const std::scoped_lock lock(m_protectLabels);
    return std::ranges::find(m_labels, label, &SmartPtr<_3LabelObject>::get) != m_labels.end();
}

void _3DrawLabelObjects::registerLabel(_3LabelObject* label)
{
    // Held over both the check and the insertion, so that two threads cannot add the same label
    // twice. The check has released the list's mutex before it is locked again below, as a
    // std::mutex must not be locked twice by one thread.
    const Yx::AllocMain modelLock;
    if (!label || isLabelRegistered(label))
        return;
    label->attr(MessageAttr).addObserver(this);
    const std::scoped_lock lock(m_protectLabels);
    m_labels.emplace_back(label);
}

void _3DrawLabelObjects::unregisterLabel(_3LabelObject* label)
{
    if (!label)
        return;
    // The list may hold the last other reference. This one is declared before both locks and so
    // goes after they are released; otherwise the erasure could destroy the label under the mutex.
    const SmartPtr<_3LabelObject> keepAlive = label;
    const Yx::AllocMain modelLock;
    label->attr(MessageAttr).rmObserver(this);
    const std::scoped_lock lock(m_protectLabels);
    std::erase(m_labels, keepAlive);
}

void _3DrawLabelObjects::registerExistingLabels()
{
    const Yx::AllocMain modelLock;
    if (auto* root = dynamicCast<_3Root>(getParent())) {
        for (const auto& label : root->collect<_3LabelObject>())
            registerLabel(label);
    }
}

void _3DrawLabelObjects::unregisterAllRegisteredLabels()
{
    const Yx::AllocMain modelLock;
    // The list is swapped out so that the observers are removed and the references dropped without
    // its mutex, though still under the model lock.
    std::vector<SmartPtr<_3LabelObject>> labels;
    {
        const std::scoped_lock lock(m_protectLabels);
        labels.swap(m_labels);
    }
    for (const auto& label : labels)
        label->attr(MessageAttr).rmObserver(this);
}

int _3DrawLabelObjects::draw3d(Draw3dInfo& info)
{
    iRender3D* renderer = info.getRenderer3D();
    const OglViewer* viewer = OglViewer::of(renderer);
    if (const _3Root* root = viewer ? viewer->getSceneRoot() : nullptr) {
        renderer->applyAppearance(nullptr);
        sortByDistanceTo(root->getCamPos());
        // By index, since the list may change while a label draws.
        for (size_t index = 0; const auto label = labelAt(index); ++index)
            label->drawLabel(info);
    }
    return Base::draw3d(info);
}

void _3DrawLabelObjects::sortByDistanceTo(const Vec3f& eye)
{
    // The camera may have moved since the last frame. If the order still holds, a single pass
    // finds that out and nothing is moved.
    const std::scoped_lock lock(m_protectLabels);
    const _3Primitive::CompareDistance nearer{Vec3d<double>(eye)};
    // Stable, so that labels at one distance do not swap places from frame to frame.
    if (!std::ranges::is_sorted(m_labels, nearer, &SmartPtr<_3LabelObject>::get))
        std::ranges::stable_sort(m_labels, nearer, &SmartPtr<_3LabelObject>::get);
}

SmartPtr<_3LabelObject> _3DrawLabelObjects::labelAt(size_t index) const
{
    // The counted reference keeps the label alive while it draws without the mutex.
    const std::scoped_lock lock(m_protectLabels);
    return index < m_labels.size() ? m_labels[index] : nullptr;
}

} // namespace Yx3d
