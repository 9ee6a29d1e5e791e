/*
 * Assembles the pages of one view's properties into a sheet and passes the view type, the
 * visibility manager and the Initial command on to them. The view type and the application's lock
 * setting decide which pages get in, so both must be known before the sheet is filled; binding the
 * pages and reading the view come after that. Applying also hands a copy of the view's visibility
 * manager to the model context.
 */
#include "view3d/dialogs/_3Dlg3DProperties.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "ui/PropBase.h"
#include "ui/VisibilityPages.h"
#include "view3d/dialogs/_3Dlg3DViewProperties.h"
#include "view3d/dialogs/_3DlgColoring.h"
#include "view3d/dialogs/_3DlgScanPointsSettings.h"
#include "view3d/dialogs/_3DlgScanPointsSize.h"

#include <QPushButton>

namespace Yx3d {

_3Dlg3DProperties::_3Dlg3DProperties()
    : SheetDlgWindow("3D Properties", "IDC_3DPROPERTIESPROPSHEET_AREA", PageWindows::First,
                     new _3Dlg3DPropertiesPropertySheet(nullptr), TabOrder::PageFirst)
{
    // In the order of the tabs, which Get and Apply follow.
    m_general = addPage(new _3Dlg3DViewProperties);
    // m_view is the scan point settings page and m_scanPoints the size page; the page rules below
    // compare against these members.
    m_view = addPage(new _3DlgScanPointsSettings);
    m_scanPoints = addPage(new _3DlgScanPointsSize);
    m_coloring = addPage(new _3DlgColoring);
    m_shading = addPage(new _3DlgShading);
    m_layers = addPage(new Yx::DlgLayer);
    m_visualisation = addPage(new Yx::DlgVisualizationProperties);
    connect(addButtonBeforeCancel(Yx::InitialButton), &QPushButton::clicked, this, [this] { OnInitial(); });
}

_3Dlg3DProperties::~_3Dlg3DProperties() = default;

_3Dlg3DPropertiesPropertySheet* _3Dlg3DProperties::getSheet() const
{
    return static_cast<_3Dlg3DPropertiesPropertySheet*>(SheetDlgWindow::getSheet());
}

void _3Dlg3DProperties::setViewType(VIEW_TYPE viewType)
{
    // Kept twice: the page rules read the member, UpdateData reads the sheet's copy. Set both
    // together, and before createPropertySheet, which hands the type to the General page.
    m_viewType = viewType;
    getSheet()->viewType = viewType;
}

void _3Dlg3DProperties::setVisibilityManager(Yx::VisibilityManager* manager)
{
    m_layers->setVisibilityManager(manager);
    m_visualisation->setVisibilityManager(manager);
}

bool _3Dlg3DProperties::isFullViewPage(const Yx::PropBase& page) const
{
    return &page == m_view || &page == m_scanPoints || &page == m_coloring || &page == m_shading;
}

bool _3Dlg3DProperties::takesPage(const Yx::PropBase& page) const
{
    if (m_settingsLocked && (&page == m_general || &page == m_scanPoints))
        return false;
    return m_viewType != ReducedView || !isFullViewPage(page);
}

// Differs from takesPage in ignoring the settings lock: with a full view and the lock set, General
// is refused there but still accepted here.
bool _3Dlg3DProperties::asksPage(const Yx::PropBase& page) const
{
    return m_viewType != ReducedView || !isFullViewPage(page);
}

bool _3Dlg3DProperties::createPropertySheet()
{
    {
        const Yx::AllocMain lock;
        // takesPage answers from this flag, so it is read before fillSheet.
        m_settingsLocked = Yx::theApp()->get(Yx::AppInterface::ViewSettingsLocked);
    }
    // The General page disables its camera and stereo controls for a reduced view when it is set up.
    m_general->setViewType(m_viewType);
    fillSheet();
    return true;
}

bool _3Dlg3DProperties::onInitDialog()
{
    if (!createPropertySheet())
        return false;
    bindPages();
    getValues();
    return true;
}

void _3Dlg3DProperties::setValues()
{
    SheetDlgWindow::setValues();
    Yx::DlgLayer::updateViewers();

    // A manager of the view's own becomes what new views of its kind start with.
    const Yx::AllocMain lock;
    const SmartPtr<Yx::VisibilityManager> manager = m_visualisation->getVisibilityManager();
    const auto context = Yx::Models::theContext();
    // A manager that the context already holds needs no copy.
    if (!manager || !context || manager == context->getVisibilityManager3d() ||
        manager == context->getVisibilityManagerXY())
        return;
    // The context gets a duplicate, so that it does not share one object with this view. A manager
    // that is neither spatial nor planar leaves the context as it was.
    auto copy = manager->duplicate();
    if (manager->getManagerType() == Yx::VisibilityManager::Spatial)
        context->setVisibilityManager3d(std::move(copy));
    else if (manager->getManagerType() == Yx::VisibilityManager::Planar)
        context->setVisibilityManagerXY(std::move(copy));
}

// The layer and visualisation pages are left out, so this does not take back edits to the
// visibility manager.
void _3Dlg3DProperties::OnInitial()
{
    m_general->restoreInitial();
    m_view->restoreInitial();
    m_scanPoints->restoreInitial();
    m_coloring->restoreInitial();
    m_shading->restoreInitial();
}

void _3Dlg3DProperties::UpdateData(bool save)
{
    // A page that has not been shown has no controls worth reading.
    const bool reduced = getSheet()->viewType == ReducedView;
    for (Yx::PropBase* page : getSheet()->pages())
        if (page->isWindowCreated() && !(reduced && isFullViewPage(*page)))
            page->exchange(save);
    // The sheet's own controls follow after those of its pages.
    exchange(save);
}

} // namespace Yx3d
