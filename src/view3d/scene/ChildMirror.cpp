#include "view3d/scene/ChildMirror.h"

#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "view3d/scene/_3PtSetFolder.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

using Yx::ObjName;

/// The special folder that objects of this kind are kept in, if there is one.
ObjName externalFolderOf(const Yx::Object* object)
{
    if (isA<Yx::MeasureObject>(object))
        return ObjName::Measurements;
    if (isA<Yx::DocumentationObject>(object))
        return ObjName::Documentation;
    if (isA<Yx::ClippingBox>(object))
        return ObjName::ClippingBoxes;
    if (isA<Yx::LayoutPlan>(object))
        return ObjName::LayoutPlans;
    return ObjName::None;
}

bool belongsInto(const Yx::CanvasViewer& canvas, const Yx::Object* object)
{
    const ObjName folder = externalFolderOf(object);
    const bool suitsQuickView = folder == ObjName::None || folder == ObjName::Measurements;
    return !isA<Yx::Views>(object) && (suitsQuickView || !canvas.isQuickView());
}

/// An object without an aspect gets no node, and its children go where it would have gone.
bool isMirroredBelow(const _3Object& copy, const Yx::Object& object)
{
    if (copy.lookupMatchToChildRef(&object) != _3Object::NoMatch)
        return true;
    const auto isMirrored = [&](const auto& child) { return isMirroredBelow(copy, *child); };
    return !object.get3dAspect() && std::ranges::any_of(object.getChildren(), isMirrored);
}

/// The object below whose node that of `object` belongs.
const Yx::Object* mirroredParentOf(const Yx::Object& object)
{
    const Yx::Object* parent = object.getParent();
    while (parent && !parent->get3dAspect())
        parent = parent->getParent();
    return parent;
}

void buildSubtree(Yx::Object& object, _3Object& parent, const Yx::CanvasViewer& canvas, bool inExternalFolder)
{
    Yx::VisibilityManager* manager = canvas.getVisibilityManager();
    if (const ObjName folder = externalFolderOf(&object); folder != ObjName::None) {
        Create3dSceneExternalFolders visitor(&parent, manager, Yx::ObjNames::key(folder));
        object.structureVisitor(visitor);
    } else if (canvas.isQuickView() && inExternalFolder && isA<_3PtSetFolder>(&parent)) {
        const auto shownScan = dynamicCast<Yx::PtSetObject>(canvas.getViewObject());
        CreateQuickviewExternalScansSceneVisitor visitor(&parent, manager, shownScan);
        object.structureVisitor(visitor);
    } else {
        Create3dSceneVisitor visitor(&parent, manager);
        object.structureVisitor(visitor);
    }
}

} // namespace

void ChildMirror::follow(Yx::Message message) const
{
    const bool added = message == Yx::Message::ChildrenAdded;
    if (added && isA<_3Object>(m_object))
        return;

    for (const auto& copy : findCopies()) {
        const auto viewer = copy->retainViewer();
        if (!viewer)
            continue;
        if (!AllocScene::mayLock(viewer))
            queue(message);
        else if (added)
            addMissingNodes(*copy, *viewer);
        else
            removeStaleNodes(*copy, *viewer);
    }
}

_3ObjectList ChildMirror::findCopies() const
{
    const Yx::AllocMain lock;
    if (m_object->get3dAspect() != m_aspect)
        return {};
    // Data can also be shared with the nodes of other objects, whose children are their own affair.
    _3ObjectList copies = m_aspect->extractSharedObjects();
    std::erase_if(copies, [this](const auto& copy) {
        const auto mirrored = copy->getCorrespondingYXObject();
        return mirrored && mirrored != m_object;
    });
    return copies;
}

_3ObjectList ChildMirror::findParentNodes(_3Object& copy) const
{
    _3ObjectList parents{&copy};
    const auto geometry = Create3dSceneVisitor::geometryOf(*m_aspect, *m_object);
    const auto inner = geometry ? dynamicCast<_3Object>(copy.getChild(0)) : nullptr;
    if (inner && !inner->getCorrespondingYXObject() && inner->getAttrContainer() == geometry->getAttrContainer())
        parents.push_back(inner);
    return parents;
}

void ChildMirror::queue(Yx::Message message) const
{
    // An object that leaves and returns needs a run after its old nodes have gone.
    if (message == Yx::Message::ChildrenRemoved)
        m_aspect->turn(_3Object::AdditionsQueued, false);

    // One run covers all that has changed when it starts, which keeps many additions under one lock linear.
    const auto queued = message == Yx::Message::ChildrenAdded ? _3Object::AdditionsQueued : _3Object::RemovalsQueued;
    if (m_aspect->turn(queued, true))
        return;
    Yx::postToModelThread([mirror = *this, message, queued] {
        mirror.m_aspect->turn(queued, false);
        mirror.follow(message);
    });
}

void ChildMirror::addMissingNodes(_3Object& copy, OglViewer& viewer) const
{
    // The first look spares a view with nothing to add its lock and a new frame; only the second one counts.
    const auto canvas = dynamicCast<Yx::CanvasViewer>(Yx::BaseViewer::getViewer(&viewer));
    if (!canvas || findUnmirroredChildren(copy, *canvas).empty())
        return;

    const AllocScene scene(&viewer, AllocScene::getWriteContext());
    if (copy.findViewer() != &viewer)
        return;
    _3Object* externalFolder = viewer.findBaseExternalFolder();
    const bool inExternalFolder = externalFolder && copy.isDescendandOf(externalFolder);
    const auto parent = findParentNodes(copy).back();
    for (const auto& child : findUnmirroredChildren(copy, *canvas))
        buildSubtree(*child, *parent, *canvas, inExternalFolder);
    if (inExternalFolder) {
        UpdateManipulatorSupportFlagsVisitor visitor;
        externalFolder->traverseVisitor(visitor, Walk::PreAndDone);
    }
}

Yx::ObjectList ChildMirror::findUnmirroredChildren(_3Object& copy, const Yx::CanvasViewer& canvas) const
{
    if (canvas.isQuickView() && isA<Yx::PtSetObject>(m_object) && m_object != canvas.getViewObject())
        return {};

    const Yx::AllocMain lock;
    Yx::ObjectList children = m_object->getChildren();
    for (const auto& parent : findParentNodes(copy))
        std::erase_if(children, [&](const auto& child) { return isMirroredBelow(*parent, *child); });
    std::erase_if(children, [&](const auto& child) { return !belongsInto(canvas, child); });
    return children;
}

void ChildMirror::removeStaleNodes(_3Object& copy, OglViewer& viewer) const
{
    if (findStaleNodes(copy).empty())
        return;

    // With the model lock, no object can return between the look and the removal.
    const AllocScene scene(&viewer, AllocScene::getWriteContext());
    for (const auto& node : findStaleNodes(copy))
        node->remove();
}

_3ObjectList ChildMirror::findStaleNodes(_3Object& copy) const
{
    const Yx::AllocMain lock;
    _3ObjectList stale;
    for (const auto& parent : findParentNodes(copy)) {
        for (const auto& child : parent->getChildren()) {
            // A node that mirrors nothing, or a camera, was put here by the view.
            const auto node = dynamicCast<_3Object>(child);
            const auto mirrored = node ? node->getCorrespondingYXObject() : nullptr;
            if (mirrored && !mirrored->isIn3Tree() && mirroredParentOf(*mirrored) != m_object)
                stale.push_back(node);
        }
    }
    return stale;
}

} // namespace Yx3d
