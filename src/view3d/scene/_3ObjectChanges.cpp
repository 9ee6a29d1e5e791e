// How a node follows the actions, the messages, the layer and the name in the data model.

#include "base/Threads.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/InfoOpenPropertiesDlg.h"
#include "view3d/scene/ChildMirror.h"
#include "view3d/scene/_3ScanNode.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

using Yx::ExecReturn;
using Yx::Message;

namespace {

void announceHighlight(const _3Object& node)
{
    const auto viewer = node.findBaseViewer();
    if (!viewer)
        return;
    if (Yx::holdsModelLock())
        Yx::postToModelThread([viewer] { viewer->informHighlighted(true); });
    else
        viewer->informHighlighted(true);
}

ExecReturn openMaterialDialog(_3Object& node, const Yx::Notification& change)
{
    if (!MainThreadIdContainer::isMainThread())
        return Yx::deferToUiThread(change, node);
    if (const auto dialog = Yx::DlgBase::create("_3DlgMatSettings")) {
        dialog->setObject(&node);
        dialog->showWindow();
    }
    return ExecReturn::Ignored;
}

/// True for an aspect that no view shows itself, and for the geometry node inside such an aspect. A view's copy is
/// never one, even where it stands outside every scene, as a scanner's symbol does: it would tell all the other copies.
bool isPrototypeOf(const _3Object& node, const Yx::Object& object)
{
    const auto* aspect = dynamicCast<_3Object>(object.get3dAspect());
    return aspect && aspect->isInMainTree() && !aspect->isIn3Tree() &&
           (aspect == &node || aspect->getChild(0) == &node);
}

} // namespace

ExecReturn _3Object::changedNotify(const Yx::Notification& change)
{
    auto* holder = dynamicCast<Yx::Object>(change.container);
    if (holder && change.token == ActionAttr)
        return onAction(change);
    if (holder && change.token == MessageAttr)
        onMessage(change);
    else if (holder && change.token == LayerAttr)
        onLayerChanged(*holder);
    else if (holder && change.token == NameAttr && holder == getCorrespondingYXObject())
        update3dViewer(true);
    return Base::changedNotify(change);
}

ExecReturn _3Object::onAction(const Yx::Notification& change)
{
    const auto mirrored = getCorrespondingYXObject();
    switch (change.action) {
    case Message::Remove: return onRemove(change);

    case Message::Show:
    case Message::Hide:
        setVisible(change.action == Message::Show);
        update3dViewer(true);
        break;

    case Message::EditMaterial:
        if (change.container != mirrored)
            return openMaterialDialog(*this, change);
        break;

    case Message::OpenProperties:
        if (change.container == this && !getPropertiesDialog().empty())
            return onOpenProperties(change);
        break;

    case Message::Selected:
    case Message::Deselected:
        if (isInMainTree() || !mirrored)
            break;
        if (change.container == this)
            mirrored->request(change.action, {.who = change.who, .except = this});
        return change.container == this || change.container == mirrored ? ExecReturn::Done : ExecReturn::Refused;

    case Message::DoubleClick:
        if (mirrored)
            mirrored->request(Message::Activate);
        return ExecReturn::Done;

    default: break;
    }
    return Base::changedNotify(change);
}

ExecReturn _3Object::onRemove(const Yx::Notification& change)
{
    const auto viewer = retainViewer();
    if (viewer && !AllocScene::mayLock(viewer))
        return Yx::deferToModelThread(change, *this);

    if (isRefObject(static_cast<Yx::Object*>(change.container))) {
        remove();
        return ExecReturn::Done;
    }

    std::optional<AllocScene> scene;
    if (change.container == this) {
        if (viewer)
            scene.emplace(viewer, AllocScene::getReadContext());
        const ExecReturn result = Base::changedNotify(change);
        scene.reset();
        if (viewer)
            viewer->update(true);
        return result;
    }
    if (change.container == getCorrespondingYXObject()) {
        if (viewer)
            scene.emplace(viewer, AllocScene::getWriteContext());
        setCorrespondingYXObject(nullptr);
    }
    return Base::changedNotify(change);
}

String _3Object::getPropertiesTitle() const
{
    // The node's own path runs through the views, which mean nothing to the user.
    const Yx::Object* shown = getCorrespondingYXObject();
    if (!shown)
        shown = this;
    return shown->getDisplayName();
}

ExecReturn _3Object::onOpenProperties(const Yx::Notification& change)
{
    if (!MainThreadIdContainer::isMainThread() || Yx::holdsModelLock())
        return Yx::deferToUiThread(change, *this);
    if (const auto dialog = Yx::DlgBase::create(getPropertiesDialog())) {
        dialog->setObject(this);
        // The node's own path runs through the views, which mean nothing to the user.
        dialog->setTitle(getPropertiesTitle());
        if (const auto* how = change.lookupNotifyInfo<Yx::InfoOpenPropertiesDlg>()) {
            dialog->setOption("generalPageFirst", how->isGeneralPageFirst());
            dialog->setOption("enableCancelFit", how->isDeleteFitEnabled());
            if (how->isDeleteFitEnabled())
                dialog->setOption(Yx::DlgBase::UnchangedBeforeFit, how->isUnchangedBefore());
        }
        setUpPropertiesDialog(*dialog);
        dialog->showWindow();
    }
    return ExecReturn::Ignored;
}

void _3Object::onMessage(const Yx::Notification& change)
{
    auto& sender = static_cast<Yx::Object&>(*change.container);
    switch (change.message) {
    case Message::Selected:
    case Message::Deselected: {
        if (&sender != this && &sender != getCorrespondingYXObject())
            break;
        // The flag changes at once under any lock. Put off, it could undo a deselection that came later.
        const bool selected = change.message == Message::Selected;
        if (selected)
            announceHighlight(*this);
        if (getHighlightedFlg() != selected) {
            setHighlighted(selected);
            update3dViewer(true);
        }
        break;
    }
    case Message::ChildrenAdded:
    case Message::ChildrenRemoved: ChildMirror(*this, sender).follow(change.message); break;

    case Message::ToggleScan: {
        // A node of a view asks for its own view, as a scan's label does. Anyone else asks for all.
        const auto* asking = dynamicCast<_3Object>(change.who);
        if (&sender == getCorrespondingYXObject() && (!asking || asking->findViewer() == findViewer()))
            toggleScans();
        break;
    }

    default: break;
    }
}

void _3Object::toggleScans()
{
    // A scan's own node, or the nodes of the scans below this transform.
    _3ObjectList scans;
    if (isA<_3ScanNode>(this))
        scans.emplace_back(this);
    for (const auto& child : getChildren()) {
        if (auto scan = dynamicCast<_3ScanNode>(child))
            scans.emplace_back(scan);
    }
    for (const auto& scan : scans)
        scan->setVisible(!scan->getVisibleFlg());
    if (!scans.empty())
        update3dViewer(true);
}

void _3Object::onLayerChanged(Yx::Object& holder)
{
    const Yx::AllocMain lock;
    if (isPrototypeOf(*this, holder)) {
        for (const auto& copy : extractSharedObjects()) {
            if (!copy->isInMainTree() && copy->findViewer())
                copy->set(LayerAttr, holder.getLayer(), {.who = this});
        }
    } else if (const Yx::Object* aspect = holder.get3dAspect(); !aspect || aspect->isIn3Tree()) {
        const auto looks = [this] { return std::pair(getVisibleFlg(), getVisibleNameFlg()); };
        const auto before = looks();
        updateVisibleLayerFlg(true);
        if (looks() != before)
            update3dViewer(true);
    }
}

} // namespace Yx3d
