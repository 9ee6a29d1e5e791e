/*
 * Holds what exists once per open model: the tree, the visibility managers, the extensions,
 * factories and exporters of libraries, and services made on demand. Lists and services are
 * guarded by one mutex and the visibility managers by a spin lock, and getters return copies, so
 * callers work on them without holding a lock. Closing informs the extensions, empties the tree
 * and then drops what the libraries registered.
 */
#include "model/ModelContext.h"

#include "model/Exporters.h"
#include "model/Functors.h"
#include "model/RootObject.h"

namespace Yx {

ModelContext::ModelContext(ModelId id)
    : m_id(id), m_root(make<RootObject>()), m_visibility3d(make<VisibilityManager>()),
      m_visibilityXY(make<VisibilityManager>(VisibilityManager::Planar)), m_executionThread(make<FunctorThread>())
{}

// Defined here because the header only declares RootObject and FunctorThread, whose references are
// released with the members.
ModelContext::~ModelContext() = default;

SmartPtr<VisibilityManager> ModelContext::getVisibilityManager3d() const
{
    std::scoped_lock lock(m_visibilityLock);
    return m_visibility3d;
}

void ModelContext::setVisibilityManager3d(SmartPtr<VisibilityManager> manager)
{
    if (!manager)
        return;
    std::scoped_lock lock(m_visibilityLock);
    m_visibility3d = std::move(manager);
}

SmartPtr<VisibilityManager> ModelContext::getVisibilityManagerXY() const
{
    std::scoped_lock lock(m_visibilityLock);
    return m_visibilityXY;
}

void ModelContext::setVisibilityManagerXY(SmartPtr<VisibilityManager> manager)
{
    if (!manager)
        return;
    std::scoped_lock lock(m_visibilityLock);
    m_visibilityXY = std::move(manager);
}

SmartPtr<RootObject> ModelContext::root() const
{
    // Needs no lock, since the pointer is const and set at construction.
    return m_root;
}

void ModelContext::close()
{
    // Declared first and so destroyed last: this model is still current while the extensions and
    // services below are released.
    const CurrentModelScope current(this);
    m_root->setSelection({});
    // The loop runs over a copy, so an extension may call back into the context without meeting a
    // held mutex. The tree still has its children at this point.
    for (const auto& extension : getExtensions())
        extension->informDeleteContext();
    m_root->rmChildren(m_root->getChildren());

    // Their destructors take locks of their own, so they run after the mutex is free again.
    decltype(m_services) services;
    decltype(m_extensions) extensions;
    decltype(m_exporters) exporters;
    // Locals go in reverse order: the mutex is freed first, then the exporters, the extensions and
    // finally the services are released.
    std::scoped_lock lock(m_mutex);
    std::swap(extensions, m_extensions);
    std::swap(exporters, m_exporters);
    std::swap(services, m_services);
}

bool ModelContext::addExtension(SmartPtr<ContextExtension> extension, const String& name)
{
    std::scoped_lock lock(m_mutex);
    // A null extension is refused just like a taken name; the first entry under a name stays.
    if (!extension || std::ranges::any_of(m_extensions, [&](const auto& entry) { return entry.first == name; }))
        return false;
    m_extensions.emplace_back(name, std::move(extension));
    return true;
}

SmartPtr<ContextExtension> ModelContext::getExtension(const String& name) const
{
    std::scoped_lock lock(m_mutex);
    for (const auto& [key, extension] : m_extensions) {
        if (key == name)
            return extension;
    }
    return nullptr;
}

std::vector<SmartPtr<ContextExtension>> ModelContext::getExtensions() const
{
    std::scoped_lock lock(m_mutex);
    std::vector<SmartPtr<ContextExtension>> extensions;
    for (const auto& entry : m_extensions)
        extensions.push_back(entry.second);
    return extensions;
}

void ModelContext::addObjectFactory(SmartPtr<ObjectFactory> factory)
{
    std::scoped_lock lock(m_mutex);
    m_factories.push_back(std::move(factory));
}

std::vector<SmartPtr<ObjectFactory>> ModelContext::getObjectFactories() const
{
    std::scoped_lock lock(m_mutex);
    return m_factories;
}

void ModelContext::addObjectExporter(SmartPtr<ExternalExporter> exporter)
{
    std::scoped_lock lock(m_mutex);
    m_exporters.push_back(std::move(exporter));
}

std::vector<SmartPtr<ExternalExporter>> ModelContext::getObjectExporters() const
{
    std::scoped_lock lock(m_mutex);
    return m_exporters;
}

SmartPtr<BaseNode> ModelContext::findOrMakeService(std::type_index type,
                                                   const std::function<SmartPtr<BaseNode>()>& create)
{
    {
        std::scoped_lock lock(m_mutex);
        if (const auto entry = m_services.find(type); entry != m_services.end())
            return entry->second;
    }
    // Made without the mutex, since a constructor may ask for other services. The loser of a race is dropped.
    const SmartPtr<BaseNode> candidate = create();
    std::scoped_lock lock(m_mutex);
    // If two threads both found nothing and each made a candidate, the second try_emplace leaves
    // the first entry in place and returns it, so both callers get the same instance. The losing
    // candidate was declared before the lock and is released after it.
    return m_services.try_emplace(type, candidate).first->second;
}

SmartPtr<FunctorThread> ModelContext::getExecutionThread() const
{
    std::scoped_lock lock(m_mutex);
    return m_executionThread;
}

void ModelContext::setExecutionThread(SmartPtr<FunctorThread> thread)
{
    std::scoped_lock lock(m_mutex);
    // The swap leaves the old thread in the parameter, which outlives the lock, so its release
    // happens outside the mutex. Null is accepted and leaves the model without a thread.
    std::swap(m_executionThread, thread);
}

bool ModelContext::isModified() const
{
    return m_root->isModified();
}

void ModelContext::setModified(bool modified)
{
    m_root->setModified(modified);
}

} // namespace Yx
