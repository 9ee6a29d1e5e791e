#include "view3d/dialogs/Dialogs.h"

#include "base/YxClass.h"
#include "model/Command.h"
#include "view3d/dialogs/_3Dlg3DProperties.h"
#include "view3d/dialogs/_3Dlg3DViewProperties.h"
#include "view3d/dialogs/_3DlgColoring.h"
#include "view3d/dialogs/_3DlgObjectFitProperties.h"
#include "view3d/dialogs/_3DlgScanPointsSettings.h"
#include "view3d/dialogs/_3DlgScanPointsSize.h"

#include <memory>
#include <mutex>

namespace Yx3d {
namespace {

/// The commands live from `attachDialogs` to the end of the process.
std::vector<std::unique_ptr<Yx::Command>>& commands()
{
    static std::vector<std::unique_ptr<Yx::Command>> list;
    return list;
}

void makeCommands(std::vector<std::unique_ptr<Yx::Command>>& /*list*/)
{
    // TODO(objdialogs): list.push_back(std::make_unique<Commands::Object3Command_MatchObject>());
}

} // namespace

const std::vector<const YxClass*>& dialogClasses()
{
    // A dialog joins with one line here.
    static const std::vector<const YxClass*> records{};
    return records;
}

void attachDialogs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The records registered themselves when the library was loaded; asking for them keeps the library linked.
        [[maybe_unused]] const size_t count = dialogClasses().size();
        makeCommands(commands());
    });
}

} // namespace Yx3d
