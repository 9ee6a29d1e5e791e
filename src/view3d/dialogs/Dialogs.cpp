#include "view3d/dialogs/Dialogs.h"

#include "base/YxClass.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "ui/PropBase.h"
#include "view3d/dialogs/DlgCreateSlicesAlongAxis.h"
#include "view3d/dialogs/_3Dlg3DProperties.h"
#include "view3d/dialogs/_3Dlg3DViewProperties.h"
#include "view3d/dialogs/_3DlgAdjustObject.h"
#include "view3d/dialogs/_3DlgColoring.h"
#include "view3d/dialogs/_3DlgDistanceGrid.h"
#include "view3d/dialogs/_3DlgDocumentationObject.h"
#include "view3d/dialogs/_3DlgGridProperties.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/dialogs/_3DlgMeshGenParams.h"
#include "view3d/dialogs/_3DlgMeshProperties.h"
#include "view3d/dialogs/_3DlgObjectFitProperties.h"
#include "view3d/dialogs/_3DlgScanPointsSettings.h"
#include "view3d/dialogs/_3DlgScanPointsSize.h"
#include "view3d/dialogs/_3DlgTextureTool.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"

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

void makeCommands(std::vector<std::unique_ptr<Yx::Command>>& list)
{
    list.push_back(std::make_unique<Commands::Object3Command_MatchObject>());
}

/// The records of two layouts that the library keeps although no dialog is made from them: the texture tool loads
/// images itself, and the material dialog has no page form. Asked for by name, they make nothing.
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

const std::vector<const YxClass*>& dialogClasses()
{
    // A dialog joins with one line here.
    static const std::vector<const YxClass*> records{
        // Objects' dialogs and their pages
        _3DlgMatSettings::Class(),
        _3DlgTextureTool::Class(),
        DlgCreateSlicesAlongAxis::Class(),
        _3DlgTransform::Class(),
        _3DlgTransformProperties::Class(),
        _3DlgTransformProps::Class(),
        DlgLOD_3Mesh::Class(),
        _3DlgMeshProperties::Class(),
        _3DlgMeshProps::Class(),
        _3DlgMeshFitProperties::Class(),
        _3DlgMeshGenParams::Class(),
        _3DlgDistanceGridProps::Class(),
        _3DlgDistanceGrid::Class(),
        _3DlgGridDisplayOptions::Class(),
        _3DlgGrid::Class(),
        _3DlgGridTransformation::Class(),
        _3DlgGridProperties::Class(),
        _3DlgAdjustObject::Class(),
        _3DlgDocumentationObject::Class(),
    };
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
