#include "CommandActions.h"

#include "QtGlue.h"
#include "model/Command.h"

#include <QMenu>

namespace Host {
namespace {

using Kw_1_1::String;

String groupOf(const Yx::Command& command)
{
    return command.getId().substr(0, command.getId().find(":"));
}

QString menuTitle(const String& group)
{
    static const std::map<String, const char*> titles{
        {"View3d", "&View"},      {"Camera3d", "&Camera"},   {"Overview", "&Camera"},
        {"Effect", "&Effects"},   {"GapFiller", "&Effects"}, {"SuperSampling", "&Effects"},
        {"PointSize", "&Points"}, {"_3Object", "&Object"},   {"_3Mesh", "&Object"},
    };
    const auto entry = titles.find(group);
    return entry == titles.end() ? toQt(group) : entry->second;
}

QMenu* inqMenu(QMenuBar& menuBar, const QString& title)
{
    for (const QAction* entry : menuBar.actions()) {
        if (entry->text() == title)
            return entry->menu();
    }
    return menuBar.addMenu(title);
}

} // namespace

CommandActions::CommandActions(QWidget& owner, std::function<void(Yx::Command&)> run)
{
    for (Yx::Command* command : Yx::UIDispatcher::getCommands()) {
        auto* action = new QAction(toQt(command->getTitle()), &owner);
        action->setStatusTip(toQt(command->getId()));
        QObject::connect(action, &QAction::triggered, &owner, [=] { run(*command); });
        m_actions.emplace_back(command, action);
    }
}

void CommandActions::addTo(QMenuBar& menuBar) const
{
    String previousGroup;
    for (const auto& [command, action] : m_actions) {
        const String group = groupOf(*command);
        QMenu* menu = inqMenu(menuBar, menuTitle(group));
        if (std::exchange(previousGroup, group) != group)
            menu->addSeparator();
        menu->addAction(action);
    }
}

void CommandActions::addTo(QToolBar& toolBar) const
{
    static const std::vector<std::vector<String>> groups{
        {"View3d:ViewAll", "View3d:CameraUndoMove", "Camera3d:ToggleCameraPerspOrtho"},
        {"View3d:Examine", "View3d:ToggleNavigationMode", "View3d:ToggleWalkMode"},
        {"Effect:EyeDome", "Effect:AmbientOcclusion", "Effect:ColorByHeight", "View3d:ToggleTomograph"},
    };
    for (const auto& ids : groups) {
        toolBar.addSeparator();
        for (const String& id : ids) {
            const auto entry = std::ranges::find(m_actions, id, [](const auto& pair) { return pair.first->getId(); });
            if (entry != m_actions.end())
                toolBar.addAction(entry->second);
        }
    }
}

void CommandActions::updateStates()
{
    const auto context = Yx::StateContext::current();
    for (const auto& [command, action] : m_actions) {
        const Yx::CommandState state = command->evaluate(context);
        action->setEnabled(state.isEnabled());
        action->setCheckable(state.switchability != Yx::Switchability::None);
        action->setChecked(state.switchability == Yx::Switchability::On);
    }
}

} // namespace Host
