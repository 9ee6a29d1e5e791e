/*
 * Keeps reactions under numeric tokens and runs them for observers. Registering a definition
 * enters its actions in one process-wide map, where react later finds them by token. One mutex
 * guards the map and the token counter, and is given up before an action runs.
 */
#include "model/Action.h"

#include "model/Attribute.h"

namespace Yx {
namespace {

ExecReturn copyValue(const Notification& change, Observer& observer)
{
    auto* target = dynamicCast<Attribute>(&observer);
    if (!target || !change.attribute)
        return ExecReturn::Ignored;
    target->copyValueFrom(*change.attribute);
    // Leaving the source out stops the echo of two attributes that are linked both ways.
    target->touch({.who = change.who, .except = change.attribute, .info = change.info});
    return ExecReturn::Done;
}

} // namespace

void ActionDefinitionBase::addAction(const String& name, SmartPtr<Action> action)
{
    // The count before the push is the new action's offset, so the name must be entered first; the
    // other way round, each name would point one past its action.
    m_names.addEntry(getNumActions(), name);
    m_actions.push_back(std::move(action));
}

ActionContainer& ActionContainer::the()
{
    static auto& container = *new ActionContainer;
    return container;
}

void ActionContainer::addDefinition(ActionDefinitionBase& definition)
{
    std::scoped_lock lock(m_mutex);
    // Tokens only count up from 16 and are not reused: three actions get 16 to 18, and the next
    // definition starts at 19. A token kept after a removal therefore finds nothing, not a
    // stranger's action.
    definition.m_firstToken = m_nextToken;
    for (const auto& action : definition.m_actions)
        m_actions[m_nextToken++] = action;
}

void ActionContainer::removeDefinition(const ActionDefinitionBase& definition)
{
    std::scoped_lock lock(m_mutex);
    std::erase_if(m_actions, [&](const auto& entry) {
        return entry.first >= definition.m_firstToken &&
               entry.first - definition.m_firstToken < definition.getNumActions();
    });
}

ExecReturn ActionContainer::react(Token reaction, const Notification& change, Observer& observer)
{
    if (reaction == Reaction::Notify || reaction == Reaction::Vet)
        return observer.changedNotify(change);
    if (reaction == Reaction::CopyValue)
        return copyValue(change, observer);

    // The copied pointer keeps the action alive if its definition is removed meanwhile, and
    // running it outside the mutex lets it register or remove definitions itself.
    SmartPtr<Action> action;
    {
        std::scoped_lock lock(m_mutex);
        if (const auto entry = m_actions.find(reaction); entry != m_actions.end())
            action = entry->second;
    }
    return action ? action->exec(change, observer) : ExecReturn::Ignored;
}

} // namespace Yx
