/*
 * Keeps one manipulator node for each id, together with the loaded models that manipulators and
 * handles are copied from. A manipulator starts as a copy of a template without handles; while
 * that template loads, a null entry under the id makes lookups wait on the condition variable.
 * Handles come from a second cache, keyed by definition, and their copies go below the
 * manipulator's first child, so a manipulator has to be registered before it can take handles.
 * Loading, copying and changes to a scene happen while the registry's mutex is released.
 */
#include "view3d/scene/ManipulatorRegistry.h"

#include "base/Locks.h"
#include "model/AllocMain.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3LegacyManipulator.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

constexpr std::chrono::seconds LongestWaitForManipulator{5};

SmartPtr<_3Object> deepCopy(const _3Object& node)
{
    return dynamicCast<_3Object>(node.duplicateAll(CreateType::New));
}

void takeOutOfScene(_3Object* manipulator)
{
    // Null is what the map holds for a manipulator whose template is still loading, so the
    // removers may pass it on unchecked.
    if (!manipulator)
        return;
    // A fresh manipulator has no parent yet.
    if (const SmartPtr<Yx::Object> parent = manipulator->getParent())
        parent->rmChild(manipulator);
    manipulator->remove();
}

unsigned handleKind(const String& name)
{
    // The first match wins, so "ScaleProp" has to stand before "Scale": a name with the former
    // contains the latter too.
    constexpr std::pair<const char*, unsigned> kinds[] = {{"ScaleProp", Yx::ManipulatorSupport::ScaleProportional},
                                                          {"Move", Yx::ManipulatorSupport::Move},
                                                          {"Scale", Yx::ManipulatorSupport::Scale},
                                                          {"Rotate", Yx::ManipulatorSupport::Rotate}};
    const auto* kind = std::ranges::find_if(kinds, [&](const auto& entry) { return name.contains(entry.first); });
    return kind == std::end(kinds) ? unsigned(Yx::ManipulatorSupport::None) : kind->second;
}

int handleAxis(const String& name)
{
    // The z is looked for first, so a name with both letters gives 2. Axis 0 also stands for a
    // name with neither.
    return name.contains("z") ? 2 : name.contains("y") ? 1 : 0;
}

/// Takes each handle, with the transform that places it, out of a loaded model and gives it a parent of its own.
_3ObjectList extractHandles(_3Object& model)
{
    Gather3dManipulationHandlesVisitor gather;
    model.traverseVisitor(gather, Walk::PreAndDone);
    _3ObjectList holders;
    // The list is complete before the first node moves, so the changes to the tree cannot disturb
    // the traversal.
    for (const auto& handle : gather.getList()) {
        const SmartPtr<Yx::Object> placement = handle->getParent();
        if (!placement)
            continue;
        // The tags go on the placing node and are read from its name, not from that of the handle
        // below it.
        ManipulatorRegistry::addCustomizedManipualtorAttr(*placement);
        // It lets a handle that the scene hides show through it.
        holders.push_back(make<_3LegacyManipulator>());
        holders.back()->addChild(placement);
    }
    return holders;
}

} // namespace

void ManipulatorRegistry::setManipulator(SmartPtr<_3Object> node, const Yx::Uuid& id)
{
    {
        // The swap leaves the former node in the parameter, so its reference is dropped only after
        // the mutex is free.
        const std::scoped_lock lock(m_mutex);
        std::swap(m_manipulators[id], node);
    }
    // Waiting threads share one condition variable but may want different ids, so all of them have
    // to wake and look again.
    m_manipulatorSet.notify_all();
}

void ManipulatorRegistry::getManipulatorFreshCopy(const Yx::Uuid& id)
{
    if (id == Yx::Uuid::NIL)
        return;
    // The placeholder and the file belong to the run that makes the template. Once there is one, a
    // call goes straight to the copy, and the new node replaces the old entry in one step.
    const auto original = m_manipulatorTemplate.getOrMake([&]() -> SmartPtr<_3Object> {
        // Others wait for this placeholder while the file is read. It stays when that fails.
        setManipulator(nullptr, id);
        const auto [code, node] = VisualizerRegistry::loadVisualizer(VIS_MANIPULATOR_EMPTY);
        if (code != Result::Ok)
            return nullptr;
        for (const auto& part : node->collect<_3Object>())
            part->setManipulatorSupportFlgs(Yx::ManipulatorSupport::None);
        return node;
    });
    if (original)
        setManipulator(deepCopy(*original), id);
}

SmartPtr<_3Object> ManipulatorRegistry::getManipulatorByID(const Yx::Uuid& id) const
{
    SmartPtr<_3Object> node;
    // Run with the mutex held. It is settled when the id is unknown, which leaves `node` null, or
    // when the entry has a node, which the assignment also stores as the result. Only a null entry
    // means that waiting makes sense.
    const auto settled = [&] {
        const auto entry = m_manipulators.find(id);
        return entry == m_manipulators.end() || (node = entry->second);
    };
    // The lock lives as long as this `if`, so it is released again before the slow path below
    // takes it a second time.
    if (const std::scoped_lock lock(m_mutex); settled())
        return node;
    const Yx::BlockingWait wait;
    std::unique_lock lock(m_mutex);
    // The outcome needs no check: after a timeout `node` is still null, which is the answer for
    // that case as well.
    m_manipulatorSet.wait_for(lock, LongestWaitForManipulator, settled);
    return node;
}

SmartPtr<_3Object> ManipulatorRegistry::getManipulatorCurrent() const
{
    const auto view = OglViewer::of(Yx::BaseViewer::getActiveLeadViewer());
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    if (!root)
        return nullptr;
    // The search works on a copy of the map, because the model lock below must not be asked for
    // while this mutex is held. The copy's pointers also keep the nodes alive if another thread
    // removes them meanwhile.
    std::unique_lock lock(m_mutex);
    const auto manipulators = m_manipulators;
    lock.unlock();

    const Yx::AllocMain modelLock;
    // The map is sorted by id, so among several manipulators in the scene the one with the lowest
    // id is found.
    for (const auto& [id, node] : manipulators) {
        if (node && node->find3Root() == root)
            return node;
    }
    return nullptr;
}

void ManipulatorRegistry::removeManipulatorByID(const Yx::Uuid& id)
{
    std::unique_lock lock(m_mutex);
    // Extracting the entry keeps its node alive beyond the unlock, so it can leave its scene
    // without this mutex held.
    const auto entry = m_manipulators.extract(id);
    lock.unlock();
    // A thread that waits for this id now finds no entry and returns null at once, without sitting
    // out its five seconds.
    m_manipulatorSet.notify_all();
    if (entry)
        takeOutOfScene(entry.mapped());
}

void ManipulatorRegistry::removeAllManipulators()
{
    std::unique_lock lock(m_mutex);
    // The map is emptied in one step under the lock; manipulators registered from here on are not
    // touched by the loop below.
    const auto manipulators = std::exchange(m_manipulators, {});
    lock.unlock();
    m_manipulatorSet.notify_all();
    for (const auto& [id, node] : manipulators)
        takeOutOfScene(node);
}

// The cache is keyed by the definition's address, so an equal definition at another address is
// loaded again, and a cached one has to stay where it is. Nothing is stored when the file does not
// load, so the next call tries again.
std::optional<_3ObjectList> ManipulatorRegistry::handleTemplates(const VisualizerDefinition& definition)
{
    {
        const std::scoped_lock lock(m_mutex);
        if (const auto entry = m_manipulatorHandles.find(&definition); entry != m_manipulatorHandles.end())
            return entry->second;
    }
    const auto [code, node] = VisualizerRegistry::loadVisualizer(definition);
    if (code != Result::Ok)
        return {};
    const _3ObjectList handles = extractHandles(*node);
    const std::scoped_lock lock(m_mutex);
    // Two threads may have loaded the same file at once, as the mutex was free meanwhile. The
    // first list stored stays, and both threads return that one.
    return m_manipulatorHandles.try_emplace(&definition, handles).first->second;
}

Result ManipulatorRegistry::addManipulatorHandle(const Yx::Uuid& id, const VisualizerDefinition& definition)
{
    const auto manipulator = getManipulatorByID(id);
    // An unknown id skips the load and ends up as Missing, just like a file that fails to load.
    const auto templates = manipulator ? handleTemplates(definition) : std::nullopt;
    if (!templates)
        return Result::Missing;
    // Without a first child there is nowhere to put handles; the call then adds nothing and still
    // returns Ok.
    if (const auto handlesRoot = manipulator->getChild(0)) {
        Yx::ObjectList handles;
        for (const auto& original : *templates) {
            handles.push_back(deepCopy(*original));
            setupManipulatorHandleTransparency(*handles.back());
        }
        handlesRoot->addChildren(handles);
    }
    return Result::Ok;
}

Result ManipulatorRegistry::removeAllManipulatorHandle(const Yx::Uuid& id)
{
    const auto manipulator = getManipulatorByID(id);
    if (!manipulator)
        return Result::Missing;
    // Only a manipulator that is in a viewer has a scene to lock. The lock is declared out here so
    // that it lasts until the handles are gone.
    std::optional<AllocScene> sceneLock;
    if (OglViewer* view = manipulator->findViewer())
        sceneLock.emplace(view, AllocScene::getWriteContext());
    if (const auto handlesRoot = manipulator->getChild(0)) {
        for (const auto& handle : handlesRoot->getChildren())
            handlesRoot->rmChild(handle);
    }
    return Result::Ok;
}

void ManipulatorRegistry::addCustomizedManipualtorAttr(Yx::Object& handle)
{
    using Yx::AttrName, Yx::AttrNames;
    // For example, "Move_y_negative" gives the kind Move, axis 1 and a flip of true.
    const String name = handle.getName();
    handle.addAttribute(AttrNames::key(AttrName::HandleKind), make<Yx::Attr<int>>(int(handleKind(name))));
    handle.addAttribute(AttrNames::key(AttrName::HandleAxis), make<Yx::Attr<int>>(handleAxis(name)));
    handle.addAttribute(AttrNames::key(AttrName::HandleFlip), make<Yx::Attr<bool>>(name.contains("negative")));
}

void ManipulatorRegistry::setupManipulatorHandleTransparency(const Yx::Object& handle)
{
    // The appearance is looked for on the handle's first child alone. A handle without that child,
    // a geometry container or an appearance is left as it is.
    const auto node = dynamicCast<_3Object>(handle.getChild(0));
    const auto* container = node ? dynamicCast<_3GeoContainer>(node->data()) : nullptr;
    if (container && container->getAppearance())
        container->getAppearance()->setZBufMode(ZBufMode::Less);
}

} // namespace Yx3d
