/*
 * Builds a form of two combos and a check box and carries their values to and from the
 * application's mesh-import settings. getValues copies the settings into the members and then
 * fills the controls from them; setValues reads the controls into the members first and then
 * stores them.
 */
#include "ui/DlgMeshImport.h"

#include "model/AppInterface.h"
#include "model/LengthConverter.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx {

DlgMeshImport::DlgMeshImport() : DlgWindow("Mesh Import")
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(addLabel(this, nullptr, "Up axis:"), 0, 0);
    QComboBox* orientation = addCombo(this, "IDC_ORIENTATION");
    // The settings hold the combo's index, 0 for Z up and 1 for Y up, so reordering the entries
    // changes what a stored value means. The same goes for the units below.
    fillCombo(orientation, {"Z up", "Y up"});
    grid->addWidget(orientation, 0, 1);
    grid->addWidget(addLabel(this, nullptr, "Unit:"), 1, 0);
    QComboBox* unit = addCombo(this, "IDC_UNIT");
    fillCombo(unit, {"Metre", "Centimetre", "Millimetre", "Foot", "Inch", "Yard"});
    grid->addWidget(unit, 1, 1);
    grid->addWidget(addCheck(this, "IDC_MERGE_MESHES", "Merge meshes"), 2, 0, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addCommonButton(this, "IDOK", "OK"));
    buttons->addWidget(addCommonButton(this, "IDCANCEL", "Cancel"));
    layout->addLayout(buttons);
}

void DlgMeshImport::setMergeOption(bool offered)
{
    m_mergeOffered = offered;
    showControl("IDC_MERGE_MESHES", offered);
}

void DlgMeshImport::doDataExchange(DataExchange& exchange)
{
    exchange.combo(control<QComboBox>("IDC_ORIENTATION"), m_orientation);
    exchange.combo(control<QComboBox>("IDC_UNIT"), m_unit);
    exchange.check(control<QCheckBox>("IDC_MERGE_MESHES"), m_merge);
}

void DlgMeshImport::getValues()
{
    // Without an application the members keep their values, and the controls are still filled from
    // them.
    if (const auto app = theApp()) {
        const MeshImportSettings& settings = app->meshImport();
        m_orientation = settings.get(MeshImportSettings::Orientation);
        m_unit = settings.get(MeshImportSettings::Unit);
        m_merge = settings.get(MeshImportSettings::MergeMeshes);
    }
    exchange(false);
}

void DlgMeshImport::setValues()
{
    // Comes first because it throws on a refused field, before any setting is changed.
    exchange(true);
    const auto app = theApp();
    if (!app)
        return;
    MeshImportSettings& settings = app->meshImport();
    settings.set(MeshImportSettings::Orientation, m_orientation);
    settings.set(MeshImportSettings::Unit, m_unit);
    // The check box is read even while hidden; this test leaves the stored setting alone when the
    // choice is not offered.
    if (m_mergeOffered)
        settings.set(MeshImportSettings::MergeMeshes, m_merge != 0);
}

} // namespace Yx
