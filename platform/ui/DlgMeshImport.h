#pragma once

#include "model/MeshImportDialog.h"
#include "ui/DlgWindow.h"

namespace Yx {

/// How a mesh file is read: which of its axes is up, the unit of its numbers and, where offered, whether its meshes
/// become one. "OK" writes the choice into the application's mesh-import settings. UI thread, modal.
class DlgMeshImport : public DlgWindow, public MeshImportDialog {
    KW_CLASS(DlgMeshImport, DlgWindow)
public:
    DlgMeshImport();

    void setMergeOption(bool offered) override;
    void getValues() override;
    void setValues() override;

protected:
    void doDataExchange(DataExchange& exchange) override;

private:
    int m_orientation = 0;
    int m_unit = 0;
    int m_merge = 0;
    bool m_mergeOffered = false;
};

} // namespace Yx
