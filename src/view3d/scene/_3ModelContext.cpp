/*
 * Holds what the 3D side shares within one model and passes the model's save, load and close steps
 * on to the data pool and the file hooks. Saving and loading are split into paired steps: locks
 * taken or access blocked in an early step are given back in a later one. Constructor sets are
 * kept per process, apart from any model. Scan point settings are looked up by view, with one
 * process-wide record for views that have none.
 */
#include "view3d/scene/_3ModelContext.h"

#include "Renderer3D/_3BufferManager.h"
#include "Renderer3D/iFont.h"
#include "model/AppInterface.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/mesh/MeshConverter.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/ModelFileHooks.h"
#include "view3d/scene/TextureFolder.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3DataPool.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Models.h"

#include <cmath>
#include <vector>

namespace Yx3d {
namespace {

struct ConstructorSet {
    void (*add)();
    void (*remove)();
};

std::vector<ConstructorSet>& constructorSets()
{
    // Being local to the function, the list is built on first use, so a static initialiser in
    // another source file can add to it whatever the order of initialisation.
    static std::vector<ConstructorSet> sets;
    return sets;
}

} // namespace

// The file hooks are given references to the data pool and the texture folder. Members are built
// in the order of their declaration and destroyed in reverse, so m_fileHooks must stay declared
// after those two.
_3ModelContext::_3ModelContext()
    : m_dataPool(make<_3DataPool>()), m_textureDescriptors(std::make_unique<TextureFolder>()),
      m_visualizers(make<VisualizerRegistry>()), m_manipulators(std::make_unique<ManipulatorRegistry>()),
      m_fileHooks(std::make_unique<ModelFileHooks>(*m_dataPool, *m_textureDescriptors))
{}

// A model's views are closed before the model is, so nothing that is released here can be on a screen.
_3ModelContext::~_3ModelContext() = default;

Result _3ModelContext::init(Yx::ModelContext* model)
{
    if (!model)
        return Result::Missing;
    return _3BufferManager::init();
}

void _3ModelContext::informDeleteContext()
{
    // Raised first, so that code reached from the steps below already sees isClosing as true.
    m_closing = true;
    m_objectSelector.set(nullptr);
    m_manipulators->removeAllManipulators();
    _3Models::cleanup(this);
}

void _3ModelContext::create3dConstructors()
{
    for (const ConstructorSet& set : constructorSets())
        set.add();
    Yx::Mesh::setMeshConverter(make<MeshConverter>());
}

void _3ModelContext::addConstructorSet(void (*add)(), void (*remove)())
{
    constructorSets().push_back({add, remove});
}

void _3ModelContext::clearStatics()
{
    for (const ConstructorSet& set : constructorSets())
        set.remove();
    Yx::Mesh::setMeshConverter(nullptr);
    // informDeleteContext passes its own context here; null goes with no particular one.
    _3Models::cleanup(nullptr);
}

unsigned _3ModelContext::getObjectsToSave()
{
    // Collected before counting, so that the number does not include elements the collection
    // removes.
    m_dataPool->runGarbageCollection(true);
    return static_cast<unsigned>(m_dataPool->getNumElements());
}

Result _3ModelContext::acquireSaveLocks()
{
    m_fileHooks->acquireSaveLocks();
    return Result::Ok;
}

Result _3ModelContext::preSave(const Yx::ModelFileInfo& file, Yx::WriteContextBase& context)
{
    return m_fileHooks->writeEntries(file, context);
}

Result _3ModelContext::postSave(const Yx::ModelFileInfo&)
{
    m_dataPool->clearReverseAccess();
    return Result::Ok;
}

Result _3ModelContext::releaseSaveLocks()
{
    m_fileHooks->releaseSaveLocks();
    return Result::Ok;
}

Result _3ModelContext::preLoad(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context)
{
    m_dataPool->importBegin();
    // The import and the block on access are opened before the entries are read and stay open
    // whatever readEntries returns. Only postLoad closes them, so it has to follow a failed read
    // as well.
    m_dataPool->incBlockAccess();
    return m_fileHooks->readEntries(file, context);
}

Result _3ModelContext::postLoad(const Yx::ModelFileInfo&)
{
    m_dataPool->importEnd();
    m_dataPool->decBlockAccess();
    // Cleared only after the import has ended and the block on access is lifted.
    m_dataPool->clearAll();
    return Result::Ok;
}

Result _3ModelContext::finishLoad(const Yx::ModelFileInfo& file, bool kept)
{
    return m_fileHooks->finishLoad(file, kept);
}

namespace {

/// What views without a record of their own read, in all models. It keeps the settings that it was first read with.
struct SharedScanPointSettings {
    std::mutex mutex;
    ScanPointSettings settings;

    static SharedScanPointSettings& the()
    {
        // One instance serves the whole process, so its mutex is separate from the m_mutex of a
        // single model.
        static SharedScanPointSettings shared;
        return shared;
    }
};

bool differInPointSize(const ScanPointSettings& a, const ScanPointSettings& b)
{
    // islessgreater is true for 2.0 against 2.5 and false for equal sizes. It is also false when
    // either side is NaN, so a NaN does not count as a change.
    return a.pointSizeMode != b.pointSizeMode || std::islessgreater(a.pointSize, b.pointSize) ||
           std::islessgreater(a.physicalPointSize, b.physicalPointSize);
}

} // namespace

ScanPointSettings _3ModelContext::getScanPointSettings(const OglViewer* view) const
{
    const std::scoped_lock lock(m_mutex);
    if (const auto entry = m_scanPointSettings.find(view); entry != m_scanPointSettings.end())
        return entry->second;
    auto& shared = SharedScanPointSettings::the();
    // Taken while m_mutex is still held. Code that needs both must keep this order or lock them
    // together, as changeScanPointSettings does.
    const std::scoped_lock sharedLock(shared.mutex);
    return shared.settings;
}

void _3ModelContext::setScanPointSettings(const OglViewer* view, const ScanPointSettings& settings)
{
    std::unique_lock lock(m_mutex);
    const auto [entry, isNew] = m_scanPointSettings.try_emplace(view, settings);
    // For a new entry, try_emplace has already stored `settings`, so `before` equals it and the
    // comparison finds nothing. That is why isNew is tested as well.
    const ScanPointSettings before = std::exchange(entry->second, settings);
    // The mutex is not recursive. Were it still held, a listener that reads the settings back on
    // this thread would lock up.
    lock.unlock();
    if (isNew || differInPointSize(before, settings))
        Yx::theApp()->viewSettingsChanged();
}

void _3ModelContext::changeScanPointSettings(const OglViewer* view,
                                             const std::function<void(ScanPointSettings&)>& change)
{
    auto& shared = SharedScanPointSettings::the();
    bool pointSizeChanged = false;
    {
        // Locking both in one step avoids a deadlock, and holding them from lookup to change keeps
        // another thread's change from being lost in between.
        const std::scoped_lock lock(m_mutex, shared.mutex);
        const auto entry = m_scanPointSettings.find(view);
        // A reference, so that `change` edits the stored record itself. For a view without an
        // entry this is the shared record, and the change then reaches such views in other models
        // too.
        ScanPointSettings& settings = entry != m_scanPointSettings.end() ? entry->second : shared.settings;
        const ScanPointSettings before = settings;
        change(settings);
        pointSizeChanged = differInPointSize(before, settings);
    }
    if (pointSizeChanged)
        Yx::theApp()->viewSettingsChanged();
}

bool _3ModelContext::removeScanPointSettings(const OglViewer* view)
{
    const std::scoped_lock lock(m_mutex);
    // Afterwards the view reads the shared record again. False means that it had none of its own.
    return m_scanPointSettings.erase(view) > 0;
}

} // namespace Yx3d
