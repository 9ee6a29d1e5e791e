#pragma once

#include "model/BaseViewer.h"

namespace Yx {

class RootObject;
class SelectionEntry;

/// What a command is asked about and acts on.
class StateContext {
public:
    /// The input viewer and the current model's selection, as they are now.
    static StateContext current();

    StateContext(SmartPtr<BaseViewer> viewer = nullptr, SelectionList selection = {})
        : m_viewer(std::move(viewer)), m_selection(std::move(selection))
    {}

    const SmartPtr<BaseViewer>& getInputViewer() const { return m_viewer; }
    const SelectionList& getSelection() const { return m_selection; }
    /// Of an object and its marker selected together, the object, whichever comes first.
    SmartPtr<Object> getFirstSelectionObject() const;
    /// The points selected in a picture of one scan, at the current model's root; may be null.
    SmartPtr<SelectionEntry> getSelectedPoints2d() const;
    static SmartPtr<BaseViewer> getActiveViewer();
    static SmartPtr<RootObject> getRoot();

private:
    SmartPtr<BaseViewer> m_viewer;
    SelectionList m_selection;
};

/// How many objects the selection holds, where an object and the markers of it that are selected with it count
/// as one.
size_t countSelectedObjects(const SelectionList& selection);

enum class Accessibility { NotAvailable = 0, Hidden = 1, Disabled = 2, Enabled = 3 };
/// Selected and NotSelected are for one choice among several.
enum class Switchability { None = 0, On = 1, Off = 2, Selected = 3, NotSelected = 4 };

struct CommandState {
    Accessibility accessibility = Accessibility::Hidden;
    Switchability switchability = Switchability::None;

    bool isEnabled() const { return accessibility == Accessibility::Enabled; }
};

inline Switchability switchedOn(bool on)
{
    return on ? Switchability::On : Switchability::Off;
}
inline Switchability selectedIf(bool selected)
{
    return selected ? Switchability::Selected : Switchability::NotSelected;
}

/// What a command needs in its context.
/// SelectedPoints2d is offered to a command when there are any, and is no condition.
enum class CommandInput {
    SelectedObject = 1,
    Views = 21, ///< The folder of the views is selected.
    SelectedPoints2d = 34,
    Viewer = 36,
    Viewer3d = 39,
    Model = 44,
    SingleSelection = 46,
    ScanWithDataBase = 47, ///< The current model has a scan with a point database.
};
/// Defined with the scans.
bool hasScanWithDataBase(const Object& top);
using CommandInputDescription = std::vector<CommandInput>;

/// Something that the user can ask for by an id such as "PointSize:One". It is registered while it lives, so a
/// static instance is all it takes. UI thread.
class Command {
public:
    /// `title` is what a menu shows.
    Command(String id, String title, CommandInputDescription inputs = {});
    Command(const Command&) = delete;
    virtual ~Command();

    const String& getId() const { return m_id; }
    const String& getTitle() const { return m_title; }
    const CommandInputDescription& getCommandInputDescription() const { return m_inputs; }

    /// Enabled when the context has all the inputs, else hidden.
    virtual CommandState evaluate(const StateContext& context) const;
    /// Only called while enabled. Returns the object that it acted on or made, if any.
    virtual SmartPtr<Object> execute(const StateContext& context) = 0;

private:
    String m_id, m_title;
    CommandInputDescription m_inputs;
};

struct UIDispatcher {
    /// Null for an unknown id. Case is ignored, and so is a '#' suffix that has no command of its own.
    static Command* getCommand(const String& id);
    /// Ordered by id.
    static std::vector<Command*> getCommands();
    /// Executes the command if there is one and it is enabled.
    static bool run(const String& id, const StateContext& context = StateContext::current());
};

} // namespace Yx
