/*
 * Two static command objects each pass a fixed flag to one shared callback, looked up at every
 * call, so they follow whichever callback is set at that moment.
 */
#include "ManipulatorToolbar.h"

#include "model/Command.h"

namespace Host {
namespace {

class ToolbarCommand : public Yx::Command {
public:
    ToolbarCommand(const char* id, const char* title, bool show) : Command(id, title), m_show(show) {}

    Yx::CommandState evaluate(const Yx::StateContext&) const override
    {
        return {manipulatorToolbar().show ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled};
    }

    Kw_1_1::SmartPtr<Yx::Object> execute(const Yx::StateContext&) override
    {
        // Calling an empty std::function throws, so without a callback the command does nothing.
        if (manipulatorToolbar().show)
            manipulatorToolbar().show(m_show);
        return nullptr;
    }

private:
    const bool m_show;
};

ToolbarCommand showToolbar("Host:ShowFloatingToolbarManipulator", "Show the Manipulator's Tools", true);
ToolbarCommand hideToolbar("Host:HideFloatingToolbar", "Hide the Manipulator's Tools", false);

} // namespace

ManipulatorToolbar& manipulatorToolbar()
{
    // Built on first use, whatever the order of static initialization.
    static ManipulatorToolbar toolbar;
    return toolbar;
}

} // namespace Host
