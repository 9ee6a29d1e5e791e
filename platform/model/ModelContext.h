#pragma once

#include "base/BaseNode.h"
#include "base/Locks.h"
#include "base/Result.h"
#include "base/Vec.h"
#include "model/Visibility.h"

#include <functional>
#include <typeindex>

namespace Yx {

class ExternalExporter;
class FunctorThread;
class PointLoadHandler;
class JobManagerInterface;
class ModelContext;
class Object;
class ReadContextBase;
class RootObject;
class WriteContextBase;
struct ModelFileInfo;

using ModelId = uint64_t;
/// Stands for the calling thread's current model.
inline constexpr ModelId CurrentModel = ~ModelId(0);

/// What a library attaches to a model to keep its own share of it.
class ContextExtension : public BaseNode {
    KW_CLASS(ContextExtension, BaseNode)
public:
    /// The model is being closed. No lock is held.
    virtual void informDeleteContext() {}

    // A save calls these in this order, on its own thread. `preSave` and `postSave` run under the model lock.
    // Each hook that begins something gets its counterpart, whatever it returned.

    /// The chance to drop what need not be saved. Returns how many objects are left.
    virtual unsigned getObjectsToSave() { return 0; }
    virtual Result acquireSaveLocks() { return Result::Ok; }
    /// Adds the extension's entries with ZipExtOStream. The new file starts empty, and reading sees the old one.
    virtual Result preSave(const ModelFileInfo&, WriteContextBase&) { return Result::Ok; }
    virtual Result postSave(const ModelFileInfo&) { return Result::Ok; }
    virtual Result releaseSaveLocks() { return Result::Ok; }

    // A load calls these, under the model lock, before and after it reads the tree. Fields that the extension's
    // entries share with the tree stay shared as long as all are written, and read, with the context given here.

    virtual Result preLoad(const ModelFileInfo&, ReadContextBase&) { return Result::Ok; }
    virtual Result postLoad(const ModelFileInfo&) { return Result::Ok; }
    /// Last, under the model lock, whatever the others returned. What the extension has read may join the model only
    /// here, and only when the load is `kept`: a refused one leaves the model as it was.
    virtual Result finishLoad(const ModelFileInfo&, bool /*kept*/) { return Result::Ok; }
};

/// Tells the host how to present the classes that a library adds.
class ObjectFactory : public BaseNode {
    KW_CLASS(ObjectFactory, BaseNode)
public:
    static constexpr int NoImage = -1;

    /// The object's icon: its number in the host's picture list, and two overlays.
    virtual Vec3d<int> getImageDesc(const Object*) const { return {NoImage, 0, 0}; }
};

/// One open model: its tree, its lock, and all that exists once for it. Any thread.
class ModelContext : public BaseNode {
    KW_CLASS(ModelContext, BaseNode)
public:
    explicit ModelContext(ModelId id);
    ~ModelContext() override;

    ModelId getId() const { return m_id; }
    SmartPtr<RootObject> root() const;

    /// On the main thread this also sets the model of all threads that have not chosen one.
    void makeCurrent();

    /// Taken through AllocMain.
    CriticalSection& modelLock() { return m_modelLock; }
    /// How many times the calling thread holds the model lock.
    int getLockCount() const { return m_modelLock.depth(); }

    /// False when the name is taken.
    bool addExtension(SmartPtr<ContextExtension> extension, const String& name);
    SmartPtr<ContextExtension> getExtension(const String& name) const;
    /// In the order in which they were added.
    std::vector<SmartPtr<ContextExtension>> getExtensions() const;

    void addObjectFactory(SmartPtr<ObjectFactory> factory);
    std::vector<SmartPtr<ObjectFactory>> getObjectFactories() const;

    /// How a library writes its objects into files; in the order in which they were added.
    void addObjectExporter(SmartPtr<ExternalExporter> exporter);
    std::vector<SmartPtr<ExternalExporter>> getObjectExporters() const;

    /// The model's one T, a counted object such as its point loader. Made on first use, from this context if it has
    /// such a constructor, and dropped when the model is closed.
    template <class T>
    SmartPtr<T> service()
    {
        const auto instance = findOrMakeService(typeid(T), [this]() -> SmartPtr<BaseNode> {
            if constexpr (std::is_constructible_v<T, ModelContext&>)
                return make<T>(*this);
            else
                return make<T>();
        });
        return static_cast<T*>(instance.get());
    }

    /// Defined with the loader.
    SmartPtr<PointLoadHandler> getPointLoadHandler();
    /// Defined with the jobs.
    SmartPtr<JobManagerInterface> getJobManagerInterface();

    /// Runs deferred changes one after another. A model can be told to do without; each then gets a new thread.
    SmartPtr<FunctorThread> getExecutionThread() const;
    void setExecutionThread(SmartPtr<FunctorThread> thread);

    LayerManager& getLayerManager() { return m_layers; }
    /// What a new 3D view starts with.
    SmartPtr<VisibilityManager> getVisibilityManager3d() const;
    /// Views opened from now on start with a copy of it. Null is refused.
    void setVisibilityManager3d(SmartPtr<VisibilityManager> manager);
    /// What a new plan view starts with.
    SmartPtr<VisibilityManager> getVisibilityManagerXY() const;
    void setVisibilityManagerXY(SmartPtr<VisibilityManager> manager);

    bool isModified() const;
    void setModified(bool modified);

private:
    friend class Models;

    SmartPtr<BaseNode> findOrMakeService(std::type_index type, const std::function<SmartPtr<BaseNode>()>& create);
    void close();

    const ModelId m_id;
    const SmartPtr<RootObject> m_root;
    mutable SpinLock m_visibilityLock;
    SmartPtr<VisibilityManager> m_visibility3d, m_visibilityXY; ///< Under m_visibilityLock.
    CriticalSection m_modelLock;
    LayerManager m_layers;

    mutable std::mutex m_mutex; ///< Guards the rest.
    std::vector<std::pair<String, SmartPtr<ContextExtension>>> m_extensions;
    std::vector<SmartPtr<ObjectFactory>> m_factories;
    std::vector<SmartPtr<ExternalExporter>> m_exporters;
    std::map<std::type_index, SmartPtr<BaseNode>> m_services;
    SmartPtr<FunctorThread> m_executionThread;
};

/// Makes a model current for the calling thread and for a scope.
class CurrentModelScope {
public:
    explicit CurrentModelScope(SmartPtr<ModelContext> context);
    CurrentModelScope(const CurrentModelScope&) = delete;
    ~CurrentModelScope();

private:
    SmartPtr<ModelContext> m_previous;
};

} // namespace Yx
