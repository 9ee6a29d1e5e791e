/*
 * Ties scene nodes to the data model and to the view that draws them: it resolves mirrored
 * objects, composes placements, settles visibility and orders screen-space hits. Geometry,
 * appearance and attributes are reached through the container in the Data field, which several
 * nodes may share. The viewer is found by climbing the parents to the scene root, so a node
 * outside a view's tree has none. During a frame, a pushed matrix stays on the stack until
 * popMatrix, called by draw3dDone, takes it off.
 */
#include "view3d/scene/_3Object.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "points/scan/PtSetObject.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

// Holds a counted reference, so the parent stays alive while it is used. Null when there is no
// parent or it is not a scene node.
SmartPtr<_3Object> parentNodeOf(const _3Object& node)
{
    return dynamicCast<_3Object>(node.retainParent());
}

/// What belongs to a scan shows only while the view wants it.
bool isHiddenWithItsScan(const Yx::Object* object, const Yx::VisibilityManager& manager)
{
    const auto* scan = object ? dynamicCast<Yx::PtSetObject>(object->getParent()) : nullptr;
    // With scanObjects and whenLoaded both on, an object below an unloaded scan is hidden and one
    // below a loaded scan is not. An object whose parent is no scan is never hidden here.
    return scan && (!manager.scanObjects() || (manager.whenLoaded() && !scan->isLoaded()));
}

} // namespace

_3Object::_3Object() = default;

_3Object::~_3Object() = default;

String _3Object::getDisplayName() const
{
    if (isInMainTree())
        return Base::getDisplayName();

    // An inner node, which mirrors nothing or itself, takes the name of what its parent mirrors.
    // The comparisons with this also keep a node that mirrors itself from calling this method
    // without end.
    auto mirrored = getCorrespondingYXObject();
    if (const auto parent = parentNodeOf(*this); parent && (!mirrored || mirrored == this))
        mirrored = parent->getCorrespondingYXObject();
    return mirrored && mirrored != this ? mirrored->getDisplayName() : Base::getDisplayName();
}

_3DataContainer* _3Object::data() const
{
    return field(Data);
}

void _3Object::setData(_3DataContainer* container)
{
    if (container)
        setField(Data, container);
}

_3AttrContainer* _3Object::getAttrContainer() const
{
    const _3DataContainer* container = data();
    return container ? container->getAttributes() : nullptr;
}

_3GeoContainer* _3Object::getGeoContainer() const
{
    return dynamicCast<_3GeoContainer>(getField(Data));
}

_3Geometry* _3Object::getGeometry() const
{
    const _3GeoContainer* container = getGeoContainer();
    return container ? container->getGeometry() : nullptr;
}

_3Appearance* _3Object::getAppearance() const
{
    const _3GeoContainer* container = getGeoContainer();
    return container ? container->getAppearance() : nullptr;
}

bool _3Object::createViewDependentContainerData(_3Object& copy) const
{
    _3GeoContainer* container = getGeoContainer();
    if (container)
        copy.setData(container->createViewDependentCopy());
    return container != nullptr;
}

SmartPtr<Yx::Object> _3Object::getCorrespondingYXObject() const
{
    std::scoped_lock lock(m_correspondingLock);
    return m_corresponding;
}

void _3Object::setCorrespondingYXObject(Yx::Object* object)
{
    // Carries the new reference in and the old one out. It outlives the inner block, so the old
    // object is released only after the spin lock is given back.
    SmartPtr<Yx::Object> other = object;
    {
        std::scoped_lock lock(m_correspondingLock);
        std::swap(m_corresponding, other);
    }
    // The parent's index is keyed by what its children mirror, so its entry for this node no
    // longer holds.
    if (const auto parent = parentNodeOf(*this))
        parent->turn(ChildIndexStale, true);
}

bool _3Object::rmChild(Yx::Object* child)
{
    const bool removed = Base::rmChild(child);
    // Children behind the removed one have moved down. The mark follows the removal, since a
    // lookup between the two would clear it and index the old positions again.
    turn(ChildIndexStale, true);
    return removed;
}

size_t _3Object::rmChildren(const Yx::ObjectList& children)
{
    const size_t removed = Base::rmChildren(children);
    turn(ChildIndexStale, true);
    return removed;
}

size_t _3Object::lookupMatchToChildRef(const Yx::Object* object) const
{
    const auto mirroredAt = [this](size_t position) {
        const auto child = dynamicCast<_3Object>(getChild(position));
        return child ? child->getCorrespondingYXObject() : nullptr;
    };

    const Yx::AllocMain lock;
    // The flag is read and cleared in one atomic step. It stands first in the condition so that it
    // is cleared even when there is no index yet.
    if (turn(ChildIndexStale, false) || !m_childIndex)
        m_childIndex = std::make_unique<ChildIndex>();
    auto& [positions, numIndexed] = *m_childIndex;
    // Goes on where the last lookup stopped: with 5 children indexed and 7 present, only positions
    // 5 and 6 are read. A child that mirrors nothing is counted but gets no entry, and try_emplace
    // keeps the first of several that mirror the same object.
    for (; numIndexed < getNumChildren(); ++numIndexed) {
        if (const auto mirrored = mirroredAt(numIndexed))
            positions.try_emplace(mirrored, numIndexed);
    }

    const auto entry = positions.find(object);
    return entry == positions.end() ? NoMatch : entry->second;
}

_3ObjectList _3Object::extractSharedObjects() const
{
    const _3DataContainer* container = data();
    _3ObjectList nodes = container ? container->getHoldingNodes() : _3ObjectList();
    std::erase(nodes, this);
    return nodes;
}

// This version only passes the question upwards, so an override has to answer it. Without one the
// climb ends in null at the first parent that is not a scene node.
_3Root* _3Object::find3Root() const
{
    const auto parent = parentNodeOf(*this);
    return parent ? parent->find3Root() : nullptr;
}

Mat4d<double> _3Object::calcTrafoToGlobal() const
{
    const _3Root* root = find3Root();
    if (!root)
        return calcTrafoTo(nullptr);
    // The left factor acts first: the root's own transformation, then the translation. If the root
    // has none of its own, a point at x = 2 in its frame and a translation of 1000 along x give x
    // = 1002.
    const Mat4d<double> rootPlacement =
        root->getDTrafoOut().value_or(Mat4d<double>()) * Mat4d<double>::translation(root->getParentTranslation());
    return calcTrafoTo(root) * rootPlacement;
}

OglViewer* _3Object::findViewer() const
{
    const _3Root* root = find3Root();
    return root ? root->getViewer() : nullptr;
}

SmartPtr<OglViewer> _3Object::retainViewer() const
{
    const Yx::AllocMain lock;
    // The plain pointer from findViewer is good only under a lock, so it is turned into a counted
    // one before this lock ends.
    return SmartPtr<OglViewer>::ifAlive(findViewer());
}

SmartPtr<Yx::BaseViewer> _3Object::findBaseViewer() const
{
    const auto viewer = retainViewer();
    return viewer ? Yx::BaseViewer::getViewer(viewer) : nullptr;
}

bool _3Object::update3dViewer(bool force)
{
    // A hidden node without force does not even look for its viewer and returns false.
    const auto viewer = force || getVisibleFlg() ? retainViewer() : nullptr;
    if (viewer)
        viewer->update(force);
    return viewer != nullptr;
}

int _3Object::draw3d(Draw3dInfo&)
{
    return is(Visible) ? Visit::Continue : Visit::SkipChildren;
}

int _3Object::draw3dDone(Draw3dInfo& info)
{
    popMatrix(info);
    return Visit::Continue;
}

void _3Object::pushMatrix(Draw3dInfo& info, const Mat4f& local)
{
    info.getMatrixStack().pushLocal(local);
    info.invalidateMatModelView();
    // Taken after the push, so it is at least 1 and 0 can stand for nothing pushed. Only one depth
    // is kept: a second push before popMatrix would leave the first matrix on the stack.
    m_pushedDepth = info.getMatrixStack().size();
}

void _3Object::pushMatrix(Draw3dInfo& info)
{
    if (const auto trafo = getDTrafoOut())
        pushMatrix(info, Mat4f(*trafo));
}

void _3Object::popMatrix(Draw3dInfo& info)
{
    // A depth and not a flag: a push that a stopped frame left open must not cost the parent its matrix later.
    const size_t depth = std::exchange(m_pushedDepth, 0);
    // A push from size 3 stores 4. The matrix is popped only if the size is 4 again; at 3 or 5 the
    // top belongs to another node and stays.
    if (depth == 0 || depth != info.getMatrixStack().size())
        return;
    info.getMatrixStack().pop();
    info.invalidateMatModelView();
}

bool _3Object::isTransparent() const
{
    const _3Appearance* appearance = getAppearance();
    const _3Material* material = appearance ? appearance->getMaterial() : nullptr;
    // Under the Copy function the node replaces what is behind it instead of blending, so it
    // counts as opaque even with a transparent material.
    return material && material->getTransparency() > 0 &&
           (appearance->getMixMode() & MixMode::FunctionBits) != MixMode::Copy;
}

bool _3Object::isVisible(const Draw3dInfo& info) const
{
    if (!getVisibleFlg())
        return false;
    const auto manager = info.getVisibilityManager();
    if (!manager)
        return true;
    // Asked before transparency, so a node that draws scan points follows their pass alone,
    // whatever its material.
    if (drawsScanPoints())
        return manager->renderScanPoints();
    return isTransparent() ? manager->renderTransparentGeometry() : manager->renderOpaqueGeometry();
}

void _3Object::setVisible(bool visible)
{
    setVisibleFlg(visible);
    updateVisibilityFlgs(true);
}

void _3Object::updateVisibilityFlgs(bool own)
{
    turn(OwnVisibility, own);
    if (!own)
        turn(Visible, is(VisibleLayer));
    // Follows Visible in both cases, so a value set earlier through setVisibleGeometryFlg is
    // overwritten.
    turn(VisibleGeometry, is(Visible));
}

void _3Object::updateVisibilityFlgs(Draw3dInfo& info)
{
    if (info.getVisibleLayerDirtyFlg())
        updateVisibleLayerFlg(false);
}

void _3Object::updateVisibleLayerFlg(bool force)
{
    const int layer = getLayer();
    if (layer == Yx::NoLayer)
        return;

    const Yx::AllocMain lock;
    const auto canvas = dynamicCast<Yx::CanvasViewer>(findBaseViewer());
    const auto manager = canvas ? canvas->getVisibilityManager() : nullptr;
    if (!manager)
        return;

    const bool visible = manager->getVisibility(layer);
    // Since turn returns the old value, storing and comparing are one step. While the layer stays
    // the same and force is false, a node hidden by setVisible stays hidden; a change of the layer
    // replaces that choice.
    const bool changed = turn(VisibleLayer, visible) != visible;
    turn(VisibleName, manager->getNameVisibility(layer));
    if (force || changed)
        updateVisibilityFlgs(false);
    // Comes after the layer's state has been applied, so that it has the last word. It can only
    // hide the node, never show it.
    if (getVisibleFlg() && isHiddenWithItsScan(getCorrespondingYXObject(), *manager))
        setVisible(false);
}

_3Object* _3Object::matchPickResult(_3Object* picked, unsigned)
{
    if (picked != this)
        return nullptr;
    const auto parent = parentNodeOf(*this);
    // A hit on a part that mirrors nothing counts for its parent, provided the parent mirrors
    // something; otherwise the node stands for itself.
    const bool isInnerNode = !getCorrespondingYXObject() && parent && parent->getCorrespondingYXObject();
    return isInnerNode ? parent.get() : this;
}

bool _3Object::isNearerHit2d(const Yx::Object* a, const Yx::Object* b, const Vec3d<double>& eye)
{
    const auto positionOf = [](const Yx::Object* object) {
        const auto* node = dynamicCast<_3Object>(object);
        return node ? node->getHit2dPosition() : std::nullopt;
    };
    const auto first = positionOf(a);
    if (!first)
        return false;
    const auto second = positionOf(b);
    // Squared lengths give the same order without a root: distances 2 and 3 compare as 4 < 9.
    // Equal distances give false both ways round, as a strict order requires.
    return !second || (*first - eye).squaredLength() < (*second - eye).squaredLength();
}

bool _3Object::addRefObject(Yx::Object* object)
{
    // The late priority lets observers with an earlier one react to the object's actions before
    // this node does.
    if (object)
        object->attr(ActionAttr).addObserver(this, Yx::Priority::Late);
    return false;
}

bool _3Object::rmRefObject(Yx::Object* object)
{
    if (object)
        object->attr(ActionAttr).rmObserver(this);
    return false;
}

} // namespace Yx3d
