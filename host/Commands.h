#pragma once

#include "Framing.h"
#include "Renderer3D/RenderModes.h"
#include "model/Command.h"
#include "view3d/embed/ModelView.h"

#include <utility>

namespace Host {

/// A command of the host, which acts on the view that had the last input.
class ViewCommand : public Yx::Command {
public:
    using Action = std::function<void(Yx3d::ModelView&)>;
    using Query = std::function<bool(Yx3d::ModelView&)>;

    /// With `isOn` it is a switch.
    ViewCommand(const char* id, const char* title, Action action, Query isOn = nullptr, Query isPossible = nullptr);

    Yx::CommandState evaluate(const Yx::StateContext& context) const override;
    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override;

private:
    Action m_action;
    Query m_isOn, m_isPossible;
};

/// Makes `handler` the viewer's tool until the next one, on top of its way of moving, which Escape gives back. The
/// tool takes the clicks of an object mode that runs, which ends first, so that the tool's end gives back the way of
/// moving from before the mode.
void installTemporary(Yx::BaseViewer& viewer, SmartPtr<Yx::EventHandler> handler);

/// The same for a `Handler` of those arguments, which it returns for the caller to set up.
template <class Handler, class... Args>
SmartPtr<Handler> installTemporary(Yx::BaseViewer& viewer, Args&&... args)
{
    auto handler = make<Handler>(std::forward<Args>(args)...);
    installTemporary(viewer, handler);
    return handler;
}

/// The action of a command that makes a new `Handler` of those arguments the view's tool, as `installTemporary` does,
/// each time it runs. The arguments are copied into the action; one that is known only when the command runs, such as
/// the view, needs a lambda of the caller's.
template <class Handler, class... Args>
ViewCommand::Action installing(Args... args)
{
    return [=](Yx3d::ModelView& view) { installTemporary<Handler>(view, args...); };
}

/// Shades the view's points by their occlusion in that way, with a strength for what the view shows now; Off ends it.
void setOcclusion(Yx3d::ModelView& view, Yx3d::OcclusionMode mode);

/// Notes that the user has turned to that viewer, as a click into it does. UI thread.
void noteViewerUsed(const Yx::BaseViewer& viewer);
/// Of the open viewers that `accepts` takes, the one that the user turned to last; null when it takes none that was
/// noted. UI thread.
SmartPtr<Yx::BaseViewer> lastUsedViewer(const std::function<bool(const Yx::BaseViewer*)>& accepts);

/// Throws UsageError when the command is unknown.
void checkCommandExists(const String& id);
/// Throws when the command is not available now.
void runCommand(const String& id);
/// The current context, in which the folder of the views is the selection of a command that acts on that folder.
/// A viewer that is given stands in for the one with the input.
Yx::StateContext commandContext(const Yx::Command& command, SmartPtr<Yx::BaseViewer> input = nullptr);
/// Selects every object that those paths of the current model name: one object, with the markers of it that share its
/// name. Throws UsageError for a path that names none, or more than one.
void selectObjects(const std::vector<String>& paths);
/// The folder of the pages that the library shows, such as the headset's panel: the one beside the library.
String libraryPageFolder();
/// Closes the headset, if it shows a view. Before the views or the model go.
void closeHeadset();
/// Closes the headset, if it shows that view. Before the view goes.
void closeHeadsetFor(const Yx3d::ModelView& view);

} // namespace Host
