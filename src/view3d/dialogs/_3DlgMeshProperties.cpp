/*
 * Fills the properties sheet of a mesh with two pages, one to edit name and layer and one that
 * only shows counts. Each page looks up its object under the AllocMain lock and does nothing if
 * its window is not created or the object has another type.
 */
#include "view3d/dialogs/_3DlgMeshProperties.h"

#include "Renderer3D/_3BufferItem.h"
#include "model/AllocMain.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/LayerChoice.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshFaces.h"
#include "view3d/scene/_3Geometry.h"

#include <QGridLayout>
#include <QLabel>

namespace Yx3d {

_3DlgMeshProps::_3DlgMeshProps() : NameLayerPage("IDC_EDIT_GENERAL_NAME_3D", "IDC_ASSIGNLAYERTOMESH") {}

void _3DlgMeshProps::getValues()
{
    if (!isWindowCreated())
        return;
    const Yx::AllocMain lock;
    if (const auto node = dynamicCast<_3Object>(getObject()))
        readNameAndLayer(*node);
}

void _3DlgMeshProps::setValues()
{
    // Not const, because the lock is handed on to the calls that resolve the layer and refresh the
    // view.
    Yx::AllocMain lock;
    const auto node = dynamicCast<_3Object>(getObject());
    if (!isWindowCreated() || !node)
        return;
    // Without a resolved layer, neither the assignment nor the refresh takes place.
    if (const auto layer = writeNameAndResolveLayer(*node, lock)) {
        namedObjectOf(*node)->setLayer(*layer);
        LayerChoice::refreshView(*node, lock);
    }
}

DlgLOD_3Mesh::DlgLOD_3Mesh() : PropBase("Mesh")
{
    auto* grid = new QGridLayout(this);
    Yx::addValueRow(grid, 0, this, {"Number of triangles:", "IDC_TRIANGE_COUNT"});
    Yx::addValueRow(grid, 1, this, {"Number of vertices:", "IDC_VERTEX_COUNT"});
}

void DlgLOD_3Mesh::doDataExchange(Yx::DataExchange& exchange)
{
    // Labels hold nothing to read back.
    if (exchange.isSaving())
        return;
    control<QLabel>("IDC_TRIANGE_COUNT")->setText(Yx::toQt(m_triangles));
    control<QLabel>("IDC_VERTEX_COUNT")->setText(Yx::toQt(m_vertices));
}

bool DlgLOD_3Mesh::onInitDialog()
{
    getValues();
    return true;
}

void DlgLOD_3Mesh::getValues()
{
    const Yx::AllocMain lock;
    const auto mesh = dynamicCast<_3Mesh>(getObject());
    if (!isWindowCreated() || !mesh)
        return;
    if (const _3Geometry* geometry = mesh->getGeometry()) {
        // Keeps the buffers for the whole count, as the index reader gets only a raw pointer to
        // one of them.
        const auto buffers = geometry->retainBuffers();
        // Counted as the exports write the faces: a quad is two triangles, a line none.
        if (const BufferReader<uint32_t> indices(buffers.indices.get()); indices)
            m_triangles = String(std::to_string(triangleCount(geometry->getMeshType(), indices)));
        if (buffers.vertices)
            m_vertices = String(std::to_string(buffers.vertices->getCount()));
    }
    exchange(false);
}

_3DlgMeshProperties::_3DlgMeshProperties() : SheetDlgWindow("Properties", "IDC_3MESHPROPSHEET_AREA")
{
    addPage(new _3DlgMeshProps);
    addPage(new DlgLOD_3Mesh);
}

} // namespace Yx3d
