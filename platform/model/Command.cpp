/*
 * Keeps a process-wide registry of commands by id, and decides from a viewer, a selection and the
 * current model whether a command may run. Commands enter the registry in their constructor and
 * leave it in their destructor. UIDispatcher looks a command up, evaluates it and only then
 * executes it. The registry's mutex covers the lookup but not the evaluation or execution, so a
 * command may itself look up or run others; the raw pointers handed out do not keep a command
 * alive.
 */
#include "model/Command.h"

#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"

namespace Yx {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<String, Command*, StringLess> byId;
};

Registry& registry()
{
    // Built on first use, so static commands in different source files can register in whatever
    // order they are initialised. It is complete before the first command is, and is therefore
    // destroyed after the static ones that still need it.
    static Registry instance;
    return instance;
}

/// Whether it is a marker of another selected object, which commands take in its place.
bool marksAnother(const SelectionList& selection, const SmartPtr<Object>& candidate)
{
    return std::ranges::any_of(
        selection, [&](const SmartPtr<Object>& other) { return other != candidate && candidate->marks(*other); });
}

bool provides(const StateContext& context, CommandInput input)
{
    switch (input) {
    case CommandInput::SelectedObject: return !context.getSelection().empty();
    case CommandInput::SingleSelection: return countSelectedObjects(context.getSelection()) == 1;
    case CommandInput::Views: return isA<Views>(context.getFirstSelectionObject());
    case CommandInput::Viewer: return context.getInputViewer();
    case CommandInput::Viewer3d: return context.getInputViewer() && context.getInputViewer()->getViewer3d();
    case CommandInput::Model: return Models::theContext();
    case CommandInput::ScanWithDataBase: {
        const auto root = Models::theRoot();
        return root && hasScanWithDataBase(*root);
    }
    case CommandInput::SelectedPoints2d: return true;
    }
    return false;
}

} // namespace

size_t countSelectedObjects(const SelectionList& selection)
{
    // An object selected with two markers of it gives 3 - 2 = 1, which satisfies SingleSelection.
    return selection.size() -
           std::ranges::count_if(selection, [&](const auto& candidate) { return marksAnother(selection, candidate); });
}

SmartPtr<Object> StateContext::getFirstSelectionObject() const
{
    const auto first =
        std::ranges::find_if(m_selection, [&](const auto& candidate) { return !marksAnother(m_selection, candidate); });
    return first != m_selection.end() ? *first : nullptr;
}

StateContext StateContext::current()
{
    const auto root = Models::theRoot();
    // Without a model the selection is empty, so inputs that need a selected object fail.
    return {BaseViewer::getInputViewer(), root ? root->getSelectionList() : SelectionList()};
}

SmartPtr<SelectionEntry> StateContext::getSelectedPoints2d() const
{
    const auto root = Models::theRoot();
    return root ? root->getSelectedPoints2d() : nullptr;
}

SmartPtr<BaseViewer> StateContext::getActiveViewer()
{
    return BaseViewer::getActiveViewer();
}

SmartPtr<RootObject> StateContext::getRoot()
{
    return Models::theRoot();
}

Command::Command(String id, String title, CommandInputDescription inputs)
    : m_id(std::move(id)), m_title(std::move(title)), m_inputs(std::move(inputs))
{
    std::scoped_lock lock(registry().mutex);
    // A later command with the same id takes over the entry.
    registry().byId[m_id] = this;
}

Command::~Command()
{
    std::scoped_lock lock(registry().mutex);
    // Searches by pointer and not by id, so a command whose entry was taken over does not remove
    // its successor.
    std::erase_if(registry().byId, [this](const auto& entry) { return entry.second == this; });
}

CommandState Command::evaluate(const StateContext& context) const
{
    // Without inputs this is true, so such a command is enabled in every context unless it
    // overrides this method.
    const bool possible = std::ranges::all_of(m_inputs, [&](CommandInput input) { return provides(context, input); });
    return {possible ? Accessibility::Enabled : Accessibility::Hidden};
}

Command* UIDispatcher::getCommand(const String& id)
{
    std::scoped_lock lock(registry().mutex);
    auto entry = registry().byId.find(id);
    // The full id is tried first, so a command registered with its suffix wins. Otherwise
    // "PointSize:One#2" falls back to "PointSize:One".
    if (entry == registry().byId.end())
        entry = registry().byId.find(id.substr(0, id.find("#")));
    return entry == registry().byId.end() ? nullptr : entry->second;
}

std::vector<Command*> UIDispatcher::getCommands()
{
    std::scoped_lock lock(registry().mutex);
    std::vector<Command*> commands;
    for (const auto& entry : registry().byId)
        commands.push_back(entry.second);
    return commands;
}

bool UIDispatcher::run(const String& id, const StateContext& context)
{
    Command* command = getCommand(id);
    // An unknown id and a command that is not enabled look the same to the caller: both give
    // false, and nothing is executed.
    if (!command || !command->evaluate(context).isEnabled())
        return false;
    command->execute(context);
    return true;
}

} // namespace Yx
