#pragma once

#include "model/ModelContext.h"
#include "model/Object.h"

namespace Yx {

class AppInterface;

/// Names the new model in Message::ContextCreated.
class IDInfo : public ObserverInfo {
    KW_CLASS(IDInfo, ObserverInfo)
public:
    explicit IDInfo(ModelId id) : m_id(id) {}
    ModelId getID() const { return m_id; }

private:
    ModelId m_id;
};

/// The process's registry of open models. It announces each new one on its message attribute. Any thread.
class Models : public Object {
    KW_CLASS(Models, Object)
public:
    static Models* the();
    static SmartPtr<ModelContext> theContext(ModelId id = CurrentModel) { return the()->context(id); }
    static SmartPtr<RootObject> theRoot(ModelId id = CurrentModel);

    /// Null for an unknown id, or when no model is current.
    SmartPtr<ModelContext> context(ModelId id = CurrentModel) const;
    std::vector<SmartPtr<ModelContext>> getContexts() const;

    /// An empty model. It is current while it is announced, and afterwards only once `makeCurrent` is called.
    SmartPtr<ModelContext> newContext();
    /// Closes a model whose views are closed. Call it without any lock.
    void rmContext(ModelId id);

    /// A usage record: one log line of LogLevel::Usage, the text followed by the pairs as one JSON object, in their
    /// order. It is sent nowhere else. Any thread.
    static void logCustomizedMsgOnline(const String& text, const std::vector<std::pair<String, String>>& pairs = {});

    /// Whether script lines (`YxScriptWriter`, LogLevel::Info) reach anybody. Any thread.
    static bool isLogOn();

    /// One without a user interface, until the host sets its own.
    SmartPtr<AppInterface> getAppInterface() const;
    void setAppInterface(SmartPtr<AppInterface> app);

private:
    friend class ModelContext;
    Models();
    ~Models() override;

    mutable SpinLock m_lock;
    std::map<ModelId, SmartPtr<ModelContext>> m_contexts;
    SmartPtr<ModelContext> m_mainContext;
    SmartPtr<AppInterface> m_app;
    std::atomic<ModelId> m_nextId = 0;
};

} // namespace Yx
