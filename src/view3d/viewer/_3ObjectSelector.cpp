/*
 * Finds the scene node under a pixel and keeps the list of selected objects. pick collects
 * candidates, labels before geometry, and reduces them to the nodes that they count for; select
 * then climbs from the hit node to the pick level, counted from the scene root at 0, and stores
 * the object found there with its hit. Changing the level recomputes the entries from their stored
 * hits. The list is used under the main lock, which is let go before manipulators are removed.
 */
#include "view3d/viewer/_3ObjectSelector.h"

#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/PickCandidatesVisitor.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

using Filter = _3ObjectSelector::Filter;

Vec2i fromBottom(Vec2i pixel, const OglViewer& viewer)
{
    // Turns a y counted from the top into one counted from the bottom: in a view 600 high, 10
    // becomes 590.
    return {pixel.x, viewer.getViewSizeY() - pixel.y};
}

SmartPtr<Yx::Object> counterpartOf(const Yx::Object* object)
{
    const auto* node = dynamicCast<_3Object>(object);
    return node ? node->getCorrespondingYXObject() : nullptr;
}

SmartPtr<Yx::Object> counterpartOrSelf(Yx::Object* object)
{
    const auto counterpart = counterpartOf(object);
    return counterpart ? counterpart.get() : object;
}

bool contains(const Yx::ObjectList& list, const Yx::Object* object)
{
    return std::ranges::count(list, object, &SmartPtr<Yx::Object>::get) > 0;
}

Yx::ObjectList filtered(Yx::ObjectList candidates, const Filter& rejects)
{
    // A filter that returns true drops the node; an empty one keeps them all.
    if (rejects)
        std::erase_if(candidates, [&](const auto& node) { return rejects(static_cast<_3Object*>(node.get())); });
    return candidates;
}

Yx::ObjectList findLabelsAt(Vec2i pixel, OglViewer& viewer, _3Object& top)
{
    PickCandidates2dVisitor visitor(&viewer, pixel);
    top.traverseVisitor(visitor, Walk::PreOrder);
    return visitor.extractObjectList();
}

Yx::ObjectList findNodesAlong(const Ray<float>& ray, _3Object& top)
{
    Yx::ObjectList candidates;
    const Yx::Object* above = isA<_3Root>(&top) ? nullptr : top.getParent();
    PickCandidatesVisitor visitor(candidates, ray.origin, ray.origin + ray.direction, above);
    top.traverseVisitor(visitor, Walk::PreAndDone);
    return candidates;
}

/// The candidate nearest to the eye; the first of equals wins.
PickDescriptor nearestLabel(const Yx::ObjectList& labels, const Vec3f& eye)
{
    const auto nearer = [origin = Vec3d<double>(eye)](const Yx::Object* a, const Yx::Object* b) {
        return _3Object::isNearerHit2d(a, b, origin);
    };
    // The list must not be empty, since the minimum of an empty range is undefined; pick checks
    // that first.
    const auto nearest = std::ranges::min(labels, nearer, &SmartPtr<Yx::Object>::get);
    return {.hitObject = dynamicCast<_3Object>(nearest), .hitObjects = labels};
}

/// Replaces each node by the one that it counts for. A clipping box gives way to its group, if that was hit too.
void resolveHitObjects(PickDescriptor& hit)
{
    // Held by its own pointer, because putInFront may change hit.hitObject while the loop still
    // compares with it.
    const SmartPtr<_3Object> nearest = hit.hitObject;
    // The list is emptied and built anew, so two hit parts that count for the same node leave one
    // entry.
    for (const auto& object : std::exchange(hit.hitObjects, {})) {
        _3Object& node = pickedNodeFor(static_cast<_3Object&>(*object));
        if (object == nearest || &node == nearest)
            hit.putInFront(node);
        else if (!contains(hit.hitObjects, &node))
            hit.hitObjects.emplace_back(&node);
    }
    auto* parent = dynamicCast<_3Object>(hit.hitObject->getParent());
    if (isA<Yx::ClippingBox>(counterpartOrSelf(hit.hitObject)) && contains(hit.hitObjects, parent))
        hit.putInFront(*parent);
}

/// A fitted object is selected itself. Of anything else, a click means the whole that it is a part of.
int choosePickLevel(const PickDescriptor& hit)
{
    const int depth = _3ObjectSelector::getPickDepth(hit);
    if (isA<Yx::Object3d>(counterpartOrSelf(hit.hitObject)))
        return depth;

    const bool isMesh = hit.hitObject->getFittedShape().kind == FittedShape::Mesh;
    // Climbs as long as the ancestors have counterparts, for a mesh only those that are a
    // _3Transform. With the hit at depth 4, counterparts at 3 and 2 and none at 1, the level
    // becomes 2.
    int level = depth;
    for (auto node = hit.hitObject->retainParent(); node; node = node->retainParent(), --level) {
        const auto whole = counterpartOf(node);
        if (!whole || (isMesh && !isA<_3Transform>(whole)))
            break;
    }
    // Levels at which the scene does not branch offer no choice.
    SmartPtr<Yx::Object> node = hit.hitObject->find3Root();
    // Adds one for each level from the root down that has at most one child. If only the root does
    // not branch, the 2 from above becomes 3; the result never goes below the hit node.
    for (; node && node->getNumChildren() <= 1; node = node->getChild(0))
        ++level;
    return std::min(level, depth);
}

/// True for a part of the symbol that stands for a view's camera.
bool isInCameraSymbol(const Yx::Object& object)
{
    // Cheap tests come first: only a system node without a counterpart, but with a parent, is
    // compared with the camera symbols of all views.
    const auto* node = dynamicCast<_3Object>(&object);
    if (!node || !node->getSystemFlg() || node->getCorrespondingYXObject() || !node->getParent())
        return false;
    return std::ranges::any_of(OglViewer::getAllViews(), [&](const auto& view) {
        const _3Root* scene = view->getSceneRoot();
        return scene && scene->getCameraVisualizer() == node->getParent();
    });
}

} // namespace

_3ObjectSelector* _3ModelContext::get3ObjectSelector()
{
    // Made on first use and then shared. The cast relies on m_objectSelector holding nothing but
    // what is made here.
    return static_cast<_3ObjectSelector*>(m_objectSelector.getOrMake([] { return make<_3ObjectSelector>(); }).get());
}

PickDescriptor _3ObjectSelector::pick(OglViewer* viewer, Vec2i pixel, _3Object* root, const Filter& filter, bool refine)
{
    const Yx::AllocMain lock;
    const auto camera = viewer ? viewer->getSceneCamera() : nullptr;
    if (!camera)
        return {};
    _3Object& top = root ? *root : *viewer->getSceneRoot();
    const Vec2i position = fromBottom(pixel, *viewer), size = viewer->getViewSize();
    const Ray<float> ray = camera->getRayFromViewportCoord(position, size.x, size.y);

    PickDescriptor hit;
    // Labels win over geometry, however near that is: the ray is followed only when no label is
    // left after filtering.
    Yx::ObjectList candidates = filtered(findLabelsAt(position, *viewer, top), filter);
    if (!candidates.empty()) {
        hit = nearestLabel(candidates, ray.origin);
    } else {
        candidates = filtered(findNodesAlong(ray, top), filter);
        hit = viewer->pick(candidates, pixel, false);
    }
    if (!hit.hitObject)
        return hit;

    resolveHitObjects(hit);
    if (refine) {
        // The second pick supplies only the index, point and distance; the object stays the one
        // that was resolved above.
        const PickDescriptor finer = viewer->pick(candidatesFor(*hit.hitObject, candidates), pixel, true);
        hit.hitIndex = finer.hitIndex;
        hit.hitPoint = finer.hitPoint;
        hit.distance = finer.distance;
    }
    return hit;
}

// Acts on the old selection first, by stepping its level, then tells the hit node of the click,
// and in Replace mode selects anew. In other modes a hit counts as a change even if the level
// stayed. A click on nothing leaves the selection alone and returns false.
bool _3ObjectSelector::makeSelection(OglViewer* viewer, Vec2i pixel, int mode)
{
    const PickDescriptor hit = pick(viewer, pixel);
    bool changed = stepPickLevel(hit, mode);
    if (hit.hitObject) {
        {
            // Held for the message alone and released before select.
            const AllocScene lock(viewer, AllocScene::getWriteContext());
            hit.hitObject->request(Yx::Message::Click, {.info = make<Yx::View2dPosInfo>(fromBottom(pixel, *viewer))});
        }
        changed = mode != Replace || select(viewer, hit);
    }
    // The count is read again on each round, as handling the Selected message may change the
    // selection.
    for (unsigned index = 0; changed && index < getNumSelected(); ++index)
        setSelection(index);
    m_lastPickPoint = pixel;
    return changed;
}

bool _3ObjectSelector::stepPickLevel(const PickDescriptor& hit, int mode)
{
    const Yx::AllocMain lock;
    const int level = m_pickLevel;
    // A hit without a node has depth -1, so no level fits and nothing is stepped.
    const auto node = m_selection.empty() ? nullptr : getObjectAtLevel(hit, level, true);
    if (!node)
        return false;
    // setPickLevel returns the level in force, so a refused step from 2 to 3 gives 2 and counts as
    // no change. LevelDown wins if both bits are set.
    if (mode & LevelDown)
        return node->getNumChildren() > 0 && setPickLevel(level + 1) != level;
    return (mode & LevelUp) && counterpartOf(node->retainParent()) && setPickLevel(level - 1) != level;
}

bool _3ObjectSelector::select(OglViewer*, const PickDescriptor& hit, int mode)
{
    constexpr int CameraSymbolLevel = 1;

    Yx::AllocMain lock;
    if (!hit.hitObject)
        return false;
    // Adding to a selection keeps its level, so that all entries stay at the same one.
    if (!(mode & Add) || m_selection.empty())
        m_pickLevel = choosePickLevel(hit);
    SmartPtr<Yx::Object> object = getObjectAtLevel(hit, m_pickLevel, false);
    // A part of the camera symbol stands for the whole symbol, so its parent is selected instead.
    if (object && isInCameraSymbol(*object)) {
        m_pickLevel = CameraSymbolLevel;
        object = object->retainParent();
    }
    if (!object)
        return false;
    // Removing a manipulator takes scene locks.
    lock.release();
    if (!(mode & Add))
        rmSelections();
    return addSelection(object, hit);
}

bool _3ObjectSelector::selectionExists(const Yx::Object* object, const PickDescriptor& hit) const
{
    return std::ranges::any_of(m_selection, [&](const SelectedObjectEntry& entry) {
        // The same object reached through another hit node is an entry of its own.
        return entry.object == object && entry.descriptor.hitObject == hit.hitObject;
    });
}

bool _3ObjectSelector::addSelection(Yx::Object* object, const PickDescriptor& hit)
{
    const Yx::AllocMain lock;
    if (selectionExists(object, hit))
        return false;
    m_selection.push_back({object, hit});
    // Both are observed, because changedNotify drops the entry when either of them is removed.
    object->attr(Yx::Object::ActionAttr).addObserver(this);
    hit.hitObject->attr(Yx::Object::ActionAttr).addObserver(this);
    return true;
}

void _3ObjectSelector::setSelection(unsigned index)
{
    // Works on a copy, so the main lock is not held here during the request. An index out of range
    // gives an empty entry and does nothing.
    if (const auto [object, hit] = entryAt(index); object) {
        hit.hitObject->setSubObjectId(hit.hitIndex);
        object->request(Yx::Message::Selected);
    }
}

int _3ObjectSelector::setPickLevel(int level)
{
    if (updateSelection(level))
        m_pickLevel = level;
    return m_pickLevel;
}

bool _3ObjectSelector::updateSelection(int level)
{
    const Yx::AllocMain lock;
    if (level < 0)
        return false;
    // With nothing selected, any level from 0 up is accepted for later use.
    if (m_selection.empty())
        return true;

    std::vector<SelectedObjectEntry> moved;
    for (const SelectedObjectEntry& entry : m_selection) {
        // An entry whose hit lies above the new level drops out.
        if (auto object = getObjectAtLevel(entry.descriptor, level, false))
            moved.push_back({std::move(object), entry.descriptor});
    }
    // Also true when no entry is left, so a level too deep for the whole selection is refused and
    // the old entries stay.
    if (std::ranges::all_of(moved,
                            [this](const auto& entry) { return selectionExists(entry.object, entry.descriptor); }))
        return false;
    m_selection.clear();
    for (const auto& [object, hit] : moved)
        addSelection(object, hit);
    return true;
}

Yx::ExecReturn _3ObjectSelector::changedNotify(const Yx::Notification& change)
{
    if (change.action == Yx::Message::Remove) {
        const Yx::AllocMain lock;
        std::erase_if(m_selection, [&](const SelectedObjectEntry& entry) {
            return entry.object == change.container || entry.descriptor.hitObject == change.container;
        });
    }
    return Yx::ExecReturn::Done;
}

_3ObjectSelector::SelectedObjectEntry _3ObjectSelector::entryAt(unsigned index) const
{
    const Yx::AllocMain lock;
    return index < m_selection.size() ? m_selection[index] : SelectedObjectEntry();
}

unsigned _3ObjectSelector::getNumSelected() const
{
    const Yx::AllocMain lock;
    return unsigned(m_selection.size());
}

SmartPtr<Yx::Object> _3ObjectSelector::getSelection(unsigned index) const
{
    return entryAt(index).object;
}

PickDescriptor _3ObjectSelector::getSelectionPickDescriptor(unsigned index) const
{
    return entryAt(index).descriptor;
}

void _3ObjectSelector::rmSelection(unsigned index)
{
    const Yx::AllocMain lock;
    if (index < m_selection.size())
        m_selection.erase(m_selection.begin() + index);
}

void _3ObjectSelector::rmSelections()
{
    // Must come before the lock, since removing manipulators takes scene locks, and before the
    // clearing, since the entries tell which objects have them.
    rmManipulatorAll();
    const Yx::AllocMain lock;
    m_selection.clear();
    stopObserving();
}

void _3ObjectSelector::rmManipulator(unsigned index)
{
    Yx::AllocMain lock;
    const auto object = getSelection(index);
    const SmartPtr<_3Object> aspect = object ? dynamicCast<_3Object>(object->get3dAspect()) : nullptr;
    // The smart pointer keeps the aspect alive once the lock is gone.
    lock.release();
    if (aspect)
        aspect->removeManipulator();
}

void _3ObjectSelector::rmManipulatorAll()
{
    for (unsigned index = 0; index < getNumSelected(); ++index)
        rmManipulator(index);
}

int _3ObjectSelector::getPickDepth(const PickDescriptor& hit)
{
    // The node that was hit may have left the scene since, and a render thread may drop the last hold on its parents.
    int depth = -1;
    for (SmartPtr<Yx::Object> node = hit.hitObject.get(); node;
         node = isA<_3Root>(node) ? nullptr : node->retainParent())
        ++depth;
    return depth;
}

SmartPtr<Yx::Object> _3ObjectSelector::getObjectAtLevel(const PickDescriptor& hit, int level, bool sceneObject)
{
    const Yx::AllocMain lock;
    int depth = getPickDepth(hit);
    if (level < 0 || level > depth)
        return nullptr;
    // Climbs depth minus level steps, so a hit at depth 4 gives its grandparent for level 2. The
    // result is null if a parent has gone meanwhile.
    SmartPtr<Yx::Object> node = hit.hitObject.get();
    for (; node && depth > level; --depth)
        node = node->retainParent();
    if (!node)
        return nullptr;
    return sceneObject ? node : counterpartOrSelf(node);
}

} // namespace Yx3d
