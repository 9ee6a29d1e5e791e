/*
 * Makes one Qt action for each registered command and places the actions in menus and tool bars by
 * comparing the beginnings of command ids with layout tables. The constructor fills m_actions, and
 * everything later walks that list, so placing, labelling and updating all see the same actions.
 * Choosing an action hands its command to the `run` callback. Enabled and checked states change
 * only when updateStates is called, which asks each command afresh. The menu bar sends actions
 * that have been added nowhere to "More", so tool bars filled before it affect what lands there.
 */
#include "CommandActions.h"

#include "Commands.h"
#include "QtGlue.h"
#include "model/Command.h"

#include <QApplication>
#include <QMenu>

namespace Host {
namespace {

using Kw_1_1::String;

/// Each entry stands for the commands whose ids begin with it; an empty one is a separator.
using Layout = std::vector<String>;

// One entry can bring in several commands: "Camera3d:Activate" matches both
// "Camera3d:ActivateNextViewingDirection" and "Camera3d:ActivatePrevViewingDirection". An entry
// that no command matches adds nothing.
const std::pair<const char*, Layout> Menus[] = {
    {"&View",
     {"View3d:ShowOverlays",
      "Overview:SetNavigationMode",
      "",
      "View3d:Examine",
      "View3d:ToggleNavigationMode",
      "View3d:ToggleWalkMode",
      "",
      "View3d:Measure",
      "View3d:CreateDocumentationObject",
      "",
      "View3d:AlignCamToPlaneNormal",
      "View3d:LevelViewObject",
      "View3d:AttachGridToSurface",
      "View3d:CreateClippingBoxOnSurface",
      "",
      "View3d:TwoPointAlignment",
      "View3d:ThreePointAlignment",
      "Host:UndoAlignment",
      "",
      "View3d:Properties",
      "",
      "Host:OpenQuickView",
      "",
      "View3d:ToggleVRView"}},
    {"&Camera",
     {"View3d:ViewAll", "View3d:Camera", "Camera3d:Toggle", "", "Overview:SetCamDirMode", "", "Camera3d:Activate"}},
    {"&Points",
     {"PointSize:One", "PointSize:Two", "PointSize:Three", "PointSize:Distance", "", "GapFiller:", "SuperSampling:", "",
      "Points:Select", "Points:Delete", "", "Points:SelectionMode", "", "Selected3d:Delete", "Selected3d:Invert",
      "Selected3d:UndoDelete", "Selected3d:RedoDelete"}},
    {"&Effects", {"Effect:", "View3d:ToggleTomograph"}},
    {"&Object",
     {"_3Object:ToggleVisible", "View3d:ToggleBetweenManipulators", "Object3D:Manipulator", "", "View3d:Object", "",
      "_3Mesh:", "_3MeshFit:", "", "_3Object:Properties", "_3Object:FitProperties", "_3Object:Material",
      "Object:MatchObject", "_3Object:TextureTool", "", "ClippingBox:CreateAlongAxis", "", "Host:DeleteObjects"}},
    {"&Grid", {"Grid3d:", "View3d:PlaceGrid", "", "_3Grid:", "", "_3DistanceGrid:", "View3d:SetReferencePoint"}},
    {"&Quick View",
     {"Quickview:Circle", "Quickview:Ellipse", "Quickview:Rectangle", "Quickview:Polygon", "Quickview:Line", "",
      "Quickview:Measure", "Quickview:Pipe", "Quickview:IntersectionPoint", "", "Quickview:Identify",
      "Quickview:ObjectType", "", "View3d:ManualWhiteBalancing"}},
};

const Layout ToolBar{
    "", "View3d:ViewAll", "View3d:CameraUndoMove",       "Camera3d:ToggleCameraPerspOrtho",
    "", "View3d:Examine", "View3d:ToggleNavigationMode", "View3d:ToggleWalkMode",
    "", "Effect:",        "View3d:ToggleTomograph",
};

// The first is the overview map's name for "View3d:ViewAll".
const String WithoutMenuEntry[] = {"Overview:ViewAll", "Host:ShowFloatingToolbarManipulator",
                                   "Host:HideFloatingToolbar"};

// These are compared with the whole id, unlike the layouts, so a longer id with the same beginning
// does not get the key.
const std::pair<const char*, const char*> Shortcuts[] = {
    {"Object3D:ManipulatorUndo", "Ctrl+Z"},
    {"Object3D:ManipulatorRedo", "Ctrl+Shift+Z"},
};

/// A key that runs the first of its commands that is enabled.
const std::pair<const char*, std::vector<String>> SharedKeys[] = {
    {"Del", {"Selected3d:Delete", "Host:DeleteObjects"}},
};

/// What the status bar says of an entry: its title as people read it, without the mark of its key or the dots that
/// promise a dialog.
QString statusTipOf(const Yx::Command& command)
{
    QString tip = toQt(command.getTitle()).remove('&');
    if (tip.endsWith("..."))
        tip.chop(3);
    return tip;
}

// Titles are compared with their '&', so "&View" continues a menu "&View" but not one called
// "View". A bar entry with that title must have a menu, because the callers dereference the
// result.
QMenu* inqMenu(QMenuBar& menuBar, const QString& title)
{
    for (const QAction* entry : menuBar.actions()) {
        if (entry->text() == title)
            return entry->menu();
    }
    return menuBar.addMenu(title);
}

} // namespace

// The owner is the parent of the actions and so deletes them; m_actions holds plain pointers. A
// command registered after this has run gets no action.
CommandActions::CommandActions(QWidget& owner, std::function<void(Yx::Command&)> run)
{
    for (Yx::Command* command : Yx::UIDispatcher::getCommands()) {
        auto* action = new QAction(toQt(command->getTitle()), &owner);
        action->setStatusTip(statusTipOf(*command));
        QObject::connect(action, &QAction::triggered, &owner, [=] { run(*command); });
        for (const auto& [id, keys] : Shortcuts) {
            if (command->getId() == id)
                action->setShortcut(QKeySequence(keys));
        }
        m_actions.emplace_back(command, action);
    }
    // This has to follow the loop, since addSharedKey looks through the finished m_actions for the
    // entries to label.
    for (const auto& [keys, ids] : SharedKeys)
        addSharedKey(owner, QKeySequence(keys), ids, run);
}

void CommandActions::addSharedKey(QWidget& owner, const QKeySequence& keys, const std::vector<String>& ids,
                                  const std::function<void(Yx::Command&)>& run)
{
    // A menu shows the key beside each entry that it may run; text after a tab stands where a shortcut would.
    for (const auto& [command, action] : m_actions) {
        // The status tip was set from the title before this, so the key does not show up in it.
        if (std::ranges::count(ids, command->getId()))
            action->setText(action->text() + '\t' + keys.toString(QKeySequence::NativeText));
    }
    // The key gets an action of its own. Were the same shortcut set on several enabled actions, Qt
    // would call it ambiguous and trigger none of them.
    auto* key = new QAction(&owner);
    key->setShortcut(keys);
    owner.addAction(key);
    QObject::connect(key, &QAction::triggered, &owner, [ids, run] {
        // The commands are evaluated when the key is pressed, not read from their actions, whose
        // state may be older. The order decides: for Del, "Selected3d:Delete" goes before
        // "Host:DeleteObjects" when both are enabled.
        for (const String& id : ids) {
            Yx::Command* command = Yx::UIDispatcher::getCommand(id);
            if (command && command->evaluate(commandContext(*command)).isEnabled())
                return run(*command);
        }
        QApplication::beep();
    });
}

void CommandActions::addTo(QMenuBar& menuBar) const
{
    for (const auto& [title, layout] : Menus)
        fill(*inqMenu(menuBar, title), layout);
    for (const auto& [command, action] : m_actions) {
        // With the layouts above, "Overview:ShowGrid" matches no menu entry and so ends up in
        // "More", unless a tool bar has taken it before.
        if (action->associatedObjects().empty() && !std::ranges::count(WithoutMenuEntry, command->getId()))
            inqMenu(menuBar, "&More")->addAction(action);
    }
}

void CommandActions::addTo(QToolBar& toolBar) const
{
    fill(toolBar, ToolBar);
}

void CommandActions::addTo(QToolBar& toolBar, const std::vector<String>& layout) const
{
    fill(toolBar, layout);
}

template <class Bar>
void CommandActions::fill(Bar& bar, const Layout& layout) const
{
    for (const String& prefix : layout) {
        if (prefix.isEmpty()) {
            bar.addSeparator();
            continue;
        }
        // Matches of one entry follow the order of registration; the layout orders only the
        // entries among themselves.
        for (const auto& [command, action] : m_actions) {
            if (command->getId().view().starts_with(prefix.view()))
                bar.addAction(action);
        }
    }
}

void CommandActions::updateStates(SmartPtr<Yx::BaseViewer> input)
{
    for (const auto& [command, action] : m_actions) {
        const Yx::CommandState state = command->evaluate(commandContext(*command, input));
        action->setEnabled(state.isEnabled());
        // The action joins its group before it is checked, so that the group, exclusive by
        // default, can uncheck the one chosen before.
        if (state.switchability == Yx::Switchability::Selected || state.switchability == Yx::Switchability::NotSelected)
            joinChoice(*command, *action);
        // Qt shows a check only on a checkable action. setChecked emits toggled but not triggered,
        // so updating the states runs no command.
        action->setCheckable(state.switchability != Yx::Switchability::None);
        action->setChecked(state.switchability == Yx::Switchability::On ||
                           state.switchability == Yx::Switchability::Selected);
    }
}

void CommandActions::joinChoice(const Yx::Command& command, QAction& action)
{
    const std::wstring_view id = command.getId().view();
    const size_t mark = id.find('#');
    // updateStates comes here on each call, so an action that has its group already is left alone.
    if (mark == std::wstring_view::npos || action.actionGroup())
        return;
    // The ids "Mode#A" and "Mode#B" both give the key "Mode". A new key starts with a null
    // pointer, and through the reference the new group is stored in the map.
    QActionGroup*& group = m_choices[std::wstring(id.substr(0, mark))];
    if (!group)
        group = new QActionGroup(action.parent());
    group->addAction(&action);
}

} // namespace Host
