#pragma once

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

#include <functional>

namespace Yx {
class Command;
}

namespace Host {

/// One action for each registered command, which shows whether that is enabled and switched on.
class CommandActions {
public:
    /// `run` is called with the command of an action that the user has chosen.
    CommandActions(QWidget& owner, std::function<void(Yx::Command&)> run);

    /// Each command goes into the menu for its group, which is made unless the bar has it already.
    void addTo(QMenuBar& menuBar) const;
    void addTo(QToolBar& toolBar) const;
    void updateStates();

private:
    std::vector<std::pair<Yx::Command*, QAction*>> m_actions;
};

} // namespace Host
