/*
 * Hands out the symbols of a model without making the caller wait for a file. `getVisualizer`
 * enters an empty record under the definition's address and spawns `load`, which reads the file
 * into a temporary model, detaches one node, fills in the record and has the views redrawn.
 * `m_mutex` guards the map alone and is held neither while reading nor while redrawing. The
 * address is the key and the thread keeps a reference, so a definition has to outlive both.
 */
#include "view3d/scene/VisualizerRegistry.h"

#include "base/OnScopeExit.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "storage/ModelStorage.h"
#include "view3d/DataFiles.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

SmartPtr<_3Object> createDefaultVisualizer(const VisualizerDefinition& definition)
{
    const auto appearance = _3Appearance::withColor(definition.color);
    appearance->getMaterial()->setSpecularColor({0.5f, 0.5f, 0.5f});
    appearance->getMaterial()->setShininess(20);
    appearance->getMaterial()->setTransparency(0.5);
    appearance->setMixMode(_3Appearance::getMixMode(0.4));

    constexpr int Segments = 20;
    constexpr float Radius = 0.3f;
    MeshArrays sphere = SphereMeshGenerator::generate(Segments);
    sphere.scale({Radius, Radius, Radius});

    const auto container = make<_3GeoContainer>();
    container->setGeometry(sphere.toGeometry());
    container->setAppearance(appearance);
    auto mesh = make<_3Mesh>();
    mesh->setData(container);
    return mesh;
}

/// The node with that name, or else the first.
SmartPtr<_3Object> findNode(Yx::Object& root, const String& name)
{
    const auto nodes = root.collect<_3Object>();
    const auto named = std::ranges::find(nodes, name, [](const auto& node) { return node->getName(); });
    return named != nodes.end() ? *named : nodes.empty() ? nullptr : nodes.front();
}

/// Reads the file into a model of its own, which lasts no longer than this call.
VisualizerRegistry::VisualizerInfo readNode(const VisualizerDefinition& definition)
{
    const auto model = Yx::Models::the()->newContext();
    // Declared before `current`, so it runs after that scope has ended: the model is removed only
    // once it is no longer the current one.
    const Yx::OnScopeExit closeModel([&] { Yx::Models::the()->rmContext(model->getId()); });
    const Yx::CurrentModelScope current(model);

    const Result code = Yx::ModelStorage().load(dataFile(definition.fileName));
    const auto node = findNode(*model->root(), definition.objectName);
    // Out of the tree, the node does not go with the temporary model; the returned smart pointer
    // keeps it.
    if (node)
        node->getParent()->rmChild(node);
    return {code, node};
}

void redrawAllViews()
{
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (const auto view = OglViewer::of(viewer))
            view->update(true);
    }
}

} // namespace

VisualizerRegistry::VisualizerRegistry() = default;

VisualizerRegistry::~VisualizerRegistry() = default;

_3Object* VisualizerRegistry::getVisualizer(const VisualizerDefinition& definition, Result* status)
{
    std::unique_lock lock(m_mutex);
    // A new entry has the code Ok and no node, which is also how a running load looks. Both give
    // the caller null, but only `isNew` starts a thread, so ten calls during one load start
    // nothing more.
    const auto [entry, isNew] = m_visualizers.try_emplace(&definition);
    const VisualizerInfo loaded = entry->second;
    // `loaded` is a copy and still carries the failure to the caller. With the entry gone, the
    // next call inserts a new one and so loads again, even if this caller passed no `status`.
    if (loaded.code != Result::Ok)
        m_visualizers.erase(entry);
    lock.unlock();

    if (isNew)
        Yx::spawnFunctorThread([self = SmartPtr(this), &definition] { self->load(definition); });
    if (status)
        *status = loaded.code;
    return loaded.code == Result::Ok ? loaded.node.get() : nullptr;
}

void VisualizerRegistry::load(const VisualizerDefinition& definition)
{
    const VisualizerInfo loaded = loadVisualizer(definition);
    {
        const std::scoped_lock lock(m_mutex);
        m_visualizers[&definition] = loaded;
    }
    // Whoever asked has drawn without the symbol, and asks again only in the next frame.
    if (loaded.code == Result::Ok)
        redrawAllViews();
}

VisualizerRegistry::VisualizerInfo VisualizerRegistry::loadVisualizer(const VisualizerDefinition& definition)
{
    VisualizerInfo loaded = readNode(definition);
    // The code of the read is kept, so a sphere that stands in after a failed load is still
    // reported as a failure.
    if (!loaded.node)
        loaded.node = createDefaultVisualizer(definition);
    loaded.node->setName(definition.name);
    // A symbol is drawn whichever layers are hidden.
    for (const auto& part : loaded.node->collect())
        part->setLayer(Yx::NoLayer);
    return loaded;
}

} // namespace Yx3d
