#pragma once

#include "model/Observer.h"

#include <mutex>

namespace Yx {

/// A reaction that a link runs in place of the observer's `changedNotify`.
class Action : public BaseNode {
    KW_CLASS(Action, BaseNode)
public:
    virtual ExecReturn exec(const Notification& change, Observer& observer) = 0;
};

/// A library's named actions. Registering gives them consecutive tokens.
class ActionDefinitionBase : public BaseNode {
    KW_CLASS(ActionDefinitionBase, BaseNode)
public:
    unsigned getNumActions() const { return static_cast<unsigned>(m_actions.size()); }
    Action* getAction(unsigned offset) const { return offset < m_actions.size() ? m_actions[offset].get() : nullptr; }
    const String& getName(unsigned offset) const { return m_names.tokenToKey(offset); }
    Token getToken(const String& name) const { return m_names.keyToToken(name); }
    /// NoToken until the definition is registered.
    Token getFirstToken() const { return m_firstToken; }

protected:
    void addAction(const String& name, SmartPtr<Action> action);

private:
    friend class ActionContainer;

    std::vector<SmartPtr<Action>> m_actions;
    KeyTable m_names;
    Token m_firstToken = NoToken;
};

/// The process's table of reactions. Any thread.
class ActionContainer {
public:
    static ActionContainer& the();

    void addDefinition(ActionDefinitionBase& definition);
    void removeDefinition(const ActionDefinitionBase& definition);

    /// Runs the reaction with that token; one whose definition is gone does nothing.
    ExecReturn react(Token reaction, const Notification& change, Observer& observer);

private:
    static constexpr Token FirstCustomToken = 16;

    std::mutex m_mutex;
    std::map<Token, SmartPtr<Action>> m_actions;
    Token m_nextToken = FirstCustomToken;
};

} // namespace Yx
