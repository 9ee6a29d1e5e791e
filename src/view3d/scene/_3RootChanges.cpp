/*
 * Handles the notifications that reach the scene root of a view: removal, new model children,
 * selection, camera and colour changes. changedNotify sorts them, and work that the current thread
 * must not do is passed to another thread before anything is changed here. A handled change goes
 * on to the base class as well, apart from transform changes, which end at once, and a removal,
 * for which closeView calls the base class itself.
 */
#include "view3d/scene/_3Root.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Surface.h"

#include <unordered_set>

namespace Yx3d {
namespace {

using Yx::Message;

// Being on the main thread is not enough: with the model lock held the answer is still no, and
// changedNotify then defers the change.
bool mayTouchUserInterface()
{
    return MainThreadIdContainer::isMainThread() && !Yx::holdsModelLock();
}

} // namespace

Yx::ExecReturn _3Root::changedNotify(const Yx::Notification& change)
{
    const bool own = change.container == this;
    if (isA<_3TransformData>(change.container) && change.token == _3TransformData::Transformation)
        return Yx::ExecReturn::Done;
    if (own && change.action == Message::Remove)
        return closeView(change);

    if (change.message == Message::ChildrenAdded) {
        if (Yx::holdsModelLock())
            return Yx::deferToModelThread(change, *this);
        addMissingExternalFolders(change);
    } else if (change.message == Message::SelectionChanged) {
        forwardSelection(change);
    } else if (own && change.token == CameraPosition) {
        setCamPos(get(CameraPosition));
    } else if (own && change.token == ColorMode) {
        assignColorsToScans(get(ColorMode));
    } else if (own && change.token == CameraMode) {
        if (!mayTouchUserInterface())
            return Yx::deferToUiThread(change, *this);
        followCameraMode();
    } else if (isA<Camera>(change.source) && getViewer()) {
        if (!mayTouchUserInterface())
            return Yx::deferToUiThread(change, *this);
        onCameraChanged();
    }
    return Base::changedNotify(change);
}

Yx::ExecReturn _3Root::closeView(const Yx::Notification& change)
{
    if (const auto hostViewer = findBaseViewer())
        hostViewer->destroyWindowAsync();

    // Fetched before the base class handles the removal, which may cut the link to the parent; the
    // smart pointer also keeps the parent alive for the check below.
    const SmartPtr<Yx::Object> views = getParent();
    const Yx::ExecReturn result = Base::changedNotify(change);
    if (views && views->getNumChildren() == 0)
        views->remove();
    return result;
}

/// A view that shows only a part of the model does not get new special folders by mirroring.
void _3Root::addMissingExternalFolders(const Yx::Notification& change)
{
    const auto modelRoot = Yx::Models::theRoot();
    // A node that matches the model root means that the whole model is shown, so there is nothing
    // to add here.
    if (!modelRoot || change.container != modelRoot.get() || lookupMatchToObject(modelRoot))
        return;
    if (const auto viewer = retainViewer())
        viewer->addExternalFolders();
}

void _3Root::forwardSelection(const Yx::Notification& change)
{
    const auto* selection = change.lookupNotifyInfo<Yx::SelectionListChangedInfo>();
    Yx::AllocMain lock;
    const Yx::Object* shown = getRefRootObject();
    const SmartPtr<Yx::RootObject> modelRoot = shown ? shown->findRoot() : nullptr;
    if (!selection || !shown || (change.container != shown && change.container != modelRoot.get()))
        return;

    // If A and B have changed while B and C are selected, A's node gets Deselected and B's gets
    // Selected, while C gets nothing because it did not change.
    const std::unordered_set<const Yx::Object*> selected(selection->selected.begin(), selection->selected.end());
    // Owning pointers, because the nodes must live on after the lock is released, until the
    // messages have been sent.
    std::vector<std::pair<SmartPtr<_3Object>, Message>> messages;
    for (const auto& object : selection->changed) {
        if (_3Object* node = lookupMatchToObject(object))
            messages.emplace_back(node, selected.contains(object) ? Message::Selected : Message::Deselected);
    }

    // Under the lock a node would put off being selected, and a deselection could overtake that.
    lock.release();
    for (const auto& [node, message] : messages)
        node->send(message, {.who = modelRoot, .except = this, .info = change.info});
}

void _3Root::followCameraMode()
{
    if (getViewer()) {
        defineCamera();
        updateView();
    }
}

void _3Root::onCameraChanged()
{
    const auto viewer = retainViewer();
    if (!viewer)
        return;
    viewer->update(true);

    const auto active = Yx::BaseViewer::getActiveViewer();
    if (const Yx::Surface* window = viewer->getWnd(); window && active)
        active->updateCursor(window->screenToClient(Yx::InputState::getCursorPos()));
}

} // namespace Yx3d
