#pragma once

#include "base/SmartPtr.h"
#include "base/String.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <map>

namespace Yx {
class BaseViewer;
class Command;
} // namespace Yx

namespace Host {

/// One action for each registered command, which shows whether that is enabled and switched on.
class CommandActions {
public:
    /// `run` is called with the command of an action that the user has chosen.
    CommandActions(QWidget& owner, std::function<void(Yx::Command&)> run);

    /// Menus that the bar has already are continued. A command that has no place yet goes into "More".
    void addTo(QMenuBar& menuBar) const;
    void addTo(QToolBar& toolBar) const;
    /// The commands whose ids begin with one of the entries; an empty one is a separator.
    void addTo(QToolBar& toolBar, const std::vector<Kw_1_1::String>& layout) const;
    /// As the commands would find them for `input`, which stands in for the view with the input unless it is null.
    void updateStates(Kw_1_1::SmartPtr<Yx::BaseViewer> input = nullptr);

private:
    void addSharedKey(QWidget& owner, const QKeySequence& keys, const std::vector<Kw_1_1::String>& ids,
                      const std::function<void(Yx::Command&)>& run);
    template <class Bar>
    void fill(Bar& bar, const std::vector<Kw_1_1::String>& layout) const;
    /// A command that is one of a choice, whose id it shares up to its '#', is shown as one of them.
    void joinChoice(const Yx::Command& command, QAction& action);

    std::vector<std::pair<Yx::Command*, QAction*>> m_actions;
    std::map<std::wstring, QActionGroup*> m_choices;
};

} // namespace Host
