#pragma once

#include "base/Result.h"
#include "base/String.h"

namespace Yx {

/// The settings dialog of a mesh import, DlgMeshImport, as the import handlers know it without a widget toolkit.
class MeshImportDialog {
public:
    virtual ~MeshImportDialog() = default;
    /// Whether the dialog offers to merge the meshes.
    virtual void setMergeOption(bool offered) = 0;
};

/// Asks how a mesh file is to be read, unless the mesh-import settings say not to ask, dialogs are blocked or no
/// dialog is loaded: "OK" writes orientation and unit (and the merge choice, where offered) into the settings, and
/// "Cancel" their Cancel flag, for which Cancelled is returned. Any thread: the dialog runs on the UI thread, for
/// which the caller waits, so the caller must hold no lock.
Result askMeshImportSettings(const String& title, bool mergeOption);

} // namespace Yx
