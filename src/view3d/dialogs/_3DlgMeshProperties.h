#pragma once

#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"
#include "view3d/dialogs/NameLayerPage.h"

namespace Yx3d {

/// The "General" page of a scene object: its name and its layer. UI thread.
class _3DlgMeshProps : public NameLayerPage {
    KW_CLASS(_3DlgMeshProps, NameLayerPage)
public:
    _3DlgMeshProps();

    void getValues() override;
    void setValues() override;
};

/// The "Mesh" page: how many triangles and vertices a mesh has. Nothing on it is written back. UI thread.
class DlgLOD_3Mesh : public Yx::PropBase {
    KW_CLASS(DlgLOD_3Mesh, Yx::PropBase)
public:
    DlgLOD_3Mesh();

    void getValues() override;

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    Yx::String m_triangles, m_vertices;
};

/// "Properties" of a mesh and of most drawn objects: the general page and the mesh page. UI thread.
class _3DlgMeshProperties : public Yx::SheetDlgWindow {
    KW_CLASS(_3DlgMeshProperties, Yx::SheetDlgWindow)
public:
    _3DlgMeshProperties();
};

} // namespace Yx3d
