/*
 * Keeps the registry of open models and decides which one is current. A thread's own choice, held
 * in a thread-local pointer, goes before the main thread's choice, which the registry holds under
 * its lock. Scopes exchange the thread's choice and put it back when they end, so they must end on
 * the same thread in reverse order. A new model is registered first, then announced while it is
 * current.
 */
#include "model/Models.h"

#include "base/Log.h"
#include "base/Threads.h"
#include "model/AppInterface.h"
#include "model/RootObject.h"

#include <cstdio>

namespace Yx {
namespace {

/// The model that this thread has chosen, with a reference; null means the main thread's. A plain pointer, because
/// destructors still ask for the current model after a thread's objects have gone.
thread_local ModelContext* threadContext = nullptr;

SmartPtr<ModelContext> exchangeThreadContext(ModelContext* context)
{
    // The new reference is taken before the old one is given up, so exchanging a context for
    // itself cannot destroy it.
    if (context)
        context->ref();
    const SmartPtr<ModelContext> previous = std::exchange(threadContext, context);
    if (previous)
        previous->unref();
    return previous;
}

} // namespace

CurrentModelScope::CurrentModelScope(SmartPtr<ModelContext> context) : m_previous(exchangeThreadContext(context)) {}

CurrentModelScope::~CurrentModelScope()
{
    exchangeThreadContext(m_previous);
}

void ModelContext::makeCurrent()
{
    // The main thread gets an entry of its own here only if one is in force already; otherwise
    // that entry would later hide changes of m_mainContext.
    if (!MainThreadIdContainer::isMainThread() || threadContext)
        exchangeThreadContext(this);
    if (MainThreadIdContainer::isMainThread()) {
        // Declared before the lock and so destroyed after it: the former model's reference is
        // released once the spin lock is free.
        SmartPtr<ModelContext> previous = this;
        std::scoped_lock lock(Models::the()->m_lock);
        std::swap(Models::the()->m_mainContext, previous);
    }
}

Models::Models() : m_app(make<AppInterface>()) {}

Models::~Models() = default;

namespace {

void appendJsonText(std::string& json, const String& text)
{
    json += '"';
    for (const char c : text.utf8()) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", int(c));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

} // namespace

void Models::logCustomizedMsgOnline(const String& text, const std::vector<std::pair<String, String>>& pairs)
{
    std::string json = "{";
    for (const auto& [key, value] : pairs) {
        if (json.size() > 1)
            json += ',';
        appendJsonText(json, key);
        json += ':';
        appendJsonText(json, value);
    }
    json += '}';
    log(LogLevel::Usage, text + " " + json);
}

bool Models::isLogOn()
{
    return Kw_1_1::isLogOn(LogLevel::Info);
}

Models* Models::the()
{
    // The extra reference is never given back, so the registry outlives the static objects that
    // may ask for it at exit.
    static Models* const registry = [] {
        auto* models = new Models;
        models->ref();
        models->init(CreateType::New, nullptr);
        return models;
    }();
    return registry;
}

SmartPtr<RootObject> Models::theRoot(ModelId id)
{
    const auto context = theContext(id);
    return context ? context->root() : nullptr;
}

SmartPtr<ModelContext> Models::context(ModelId id) const
{
    // The thread's own entry needs no lock, since no other thread can reach it.
    if (id == CurrentModel && threadContext)
        return threadContext;
    std::scoped_lock lock(m_lock);
    if (id == CurrentModel)
        return m_mainContext;
    const auto entry = m_contexts.find(id);
    return entry == m_contexts.end() ? nullptr : entry->second;
}

std::vector<SmartPtr<ModelContext>> Models::getContexts() const
{
    std::scoped_lock lock(m_lock);
    std::vector<SmartPtr<ModelContext>> contexts;
    for (const auto& entry : m_contexts)
        contexts.push_back(entry.second);
    return contexts;
}

SmartPtr<ModelContext> Models::newContext()
{
    const auto context = make<ModelContext>(m_nextId++);
    {
        std::scoped_lock lock(m_lock);
        m_contexts[context->getId()] = context;
    }
    const CurrentModelScope current(context);
    send(Message::ContextCreated, {.info = make<IDInfo>(context->getId())});
    return context;
}

void Models::rmContext(ModelId id)
{
    const auto closing = context(id);
    if (!closing)
        return;
    // The model is still registered while it closes, so it can be looked up by its id until then.
    closing->close();

    if (threadContext == closing)
        exchangeThreadContext(nullptr);
    std::scoped_lock lock(m_lock);
    m_contexts.erase(closing->getId());
    if (m_mainContext == closing)
        m_mainContext = nullptr;
}

SmartPtr<AppInterface> Models::getAppInterface() const
{
    std::scoped_lock lock(m_lock);
    return m_app;
}

void Models::setAppInterface(SmartPtr<AppInterface> app)
{
    // Nobody has to ask whether there is one.
    if (!app)
        app = make<AppInterface>();
    // The former interface leaves with the parameter, after the lock has been released.
    std::scoped_lock lock(m_lock);
    std::swap(m_app, app);
}

} // namespace Yx
