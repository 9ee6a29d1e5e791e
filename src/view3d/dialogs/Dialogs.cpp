#include "view3d/dialogs/Dialogs.h"

#include "base/YxClass.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "ui/PropBase.h"
#include "view3d/dialogs/_3DlgAdjustObject.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Yx3d {
namespace {

/// The commands live from `attachDialogs` to the end of the process.
std::vector<std::unique_ptr<Yx::Command>>& commands()
{
    static std::vector<std::unique_ptr<Yx::Command>> list;
    return list;
}

void makeCommands(std::vector<std::unique_ptr<Yx::Command>>& list)
{
    list.push_back(std::make_unique<Commands::Object3Command_MatchObject>());
}

/// The records of two layouts that the library keeps although no dialog is made from them: the texture tool loads
/// images itself, and the material dialog has no page form. They serve a program that looks a layout up by name: it
/// finds the name with its kind, a dialog or a page, and `Yx::DlgBase::create` makes no window of the dialog's without
/// the warning that a name of no loaded library gets. Nothing of this project asks for them but their test.
const YxClass* createTextureRecord()
{
    static const YxClass record("_3DlgCreateTexture", Yx::DlgBase::Class(), nullptr);
    return &record;
}

const YxClass* materialPageRecord()
{
    static const YxClass record("_3DlgMaterial", Yx::PropBase::Class(), nullptr);
    return &record;
}

// Registered while the library loads, as the dialogs' own records are.
[[maybe_unused]] const YxClass* const s_layoutRecords[] = {materialPageRecord(), createTextureRecord()};

} // namespace

void attachDialogs()
{
    static std::once_flag once;
    std::call_once(once, [] { makeCommands(commands()); });
}

} // namespace Yx3d
