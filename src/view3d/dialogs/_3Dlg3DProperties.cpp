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
#include <QVBoxLayout>

namespace Yx3d {

_3Dlg3DProperties::_3Dlg3DProperties() : DlgWindow("3D Properties")
{
    auto* layout = new QVBoxLayout(this);
    m_sheet = new _3Dlg3DPropertiesPropertySheet(this);
    m_sheet->setObjectName("IDC_3DPROPERTIESPROPSHEET_AREA");
    layout->addWidget(m_sheet);
    // Until the sheet takes them, the pages are hidden children of the sheet, which deletes those it never takes.
    const auto make = [this]<class Page>(Page* page) {
        page->setParent(m_sheet);
        page->hide();
        return page;
    };
    m_general = make(new _3Dlg3DViewProperties);
    m_view = make(new _3DlgScanPointsSettings);
    m_scanPoints = make(new _3DlgScanPointsSize);
    m_layers = make(new Yx::DlgLayer);
    m_visualisation = make(new Yx::DlgVisualizationProperties);
    m_coloring = make(new _3DlgColoring);
    m_shading = make(new _3DlgShading);

    layout->addLayout(
        addButtonRow({Yx::GetButton, Yx::ApplyButton, Yx::OkButton, Yx::InitialButton, Yx::CancelButton}));
    connect(control<QPushButton>(Yx::InitialButton.id), &QPushButton::clicked, this, [this] { OnInitial(); });
}

_3Dlg3DProperties::~_3Dlg3DProperties() = default;

void _3Dlg3DProperties::setViewType(VIEW_TYPE viewType)
{
    m_viewType = viewType;
    m_sheet->viewType = viewType;
}

void _3Dlg3DProperties::setVisibilityManager(Yx::VisibilityManager* manager)
{
    m_layers->setVisibilityManager(manager);
    m_visualisation->setVisibilityManager(manager);
}

bool _3Dlg3DProperties::createPropertySheet()
{
    bool locked = false;
    {
        const Yx::AllocMain lock;
        locked = Yx::theApp()->get(Yx::AppInterface::ViewSettingsLocked);
    }
    if (!locked)
        m_sheet->addPage(m_general);
    if (m_viewType != ReducedView) {
        m_sheet->addPage(m_view);
        if (!locked)
            m_sheet->addPage(m_scanPoints);
        m_sheet->addPage(m_coloring);
        m_sheet->addPage(m_shading);
    }
    m_sheet->addPage(m_layers);
    m_sheet->addPage(m_visualisation);
    m_general->setViewType(m_viewType);
    // The sheet's first page exists as soon as the sheet does.
    m_sheet->setCurrentIndex(0);
    if (auto* first = dynamic_cast<Yx::PropBase*>(m_sheet->widget(0)))
        first->ensureInitialised();
    return true;
}

bool _3Dlg3DProperties::hasPage(const Yx::PropBase* page) const
{
    return m_sheet->indexOf(const_cast<Yx::PropBase*>(page)) >= 0;
}

bool _3Dlg3DProperties::onInitDialog()
{
    if (!createPropertySheet())
        return false;
    for (Yx::PropBase* page : {static_cast<Yx::PropBase*>(m_general), static_cast<Yx::PropBase*>(m_view),
                               static_cast<Yx::PropBase*>(m_scanPoints), static_cast<Yx::PropBase*>(m_layers),
                               static_cast<Yx::PropBase*>(m_visualisation), static_cast<Yx::PropBase*>(m_coloring),
                               static_cast<Yx::PropBase*>(m_shading)})
        page->setObject(getObject());
    getValues();
    return true;
}

void _3Dlg3DProperties::getValues()
{
    m_general->getValues();
    if (m_viewType != ReducedView) {
        m_view->getValues();
        m_scanPoints->getValues();
        m_coloring->getValues();
        m_shading->getValues();
    }
    m_layers->getValues();
    m_visualisation->getValues();
}

void _3Dlg3DProperties::setValues()
{
    m_general->setValues();
    if (m_viewType != ReducedView) {
        m_view->setValues();
        m_scanPoints->setValues();
        m_coloring->setValues();
        m_shading->setValues();
    }
    m_layers->setValues();
    m_visualisation->setValues();
    Yx::DlgLayer::updateViewers();

    // A manager of the view's own becomes what new views of its kind start with.
    const Yx::AllocMain lock;
    const SmartPtr<Yx::VisibilityManager> manager = m_visualisation->getVisibilityManager();
    const auto context = Yx::Models::theContext();
    if (!manager || !context || manager == context->getVisibilityManager3d() ||
        manager == context->getVisibilityManagerXY())
        return;
    auto copy = manager->duplicate();
    if (manager->getManagerType() == Yx::VisibilityManager::Spatial)
        context->setVisibilityManager3d(std::move(copy));
    else if (manager->getManagerType() == Yx::VisibilityManager::Planar)
        context->setVisibilityManagerXY(std::move(copy));
}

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
    std::vector<Yx::PropBase*> pages{m_general};
    if (m_sheet->viewType != ReducedView)
        pages.insert(pages.end(), {m_view, m_scanPoints, m_coloring, m_shading});
    pages.insert(pages.end(), {m_layers, m_visualisation});
    for (Yx::PropBase* page : pages)
        if (hasPage(page) && page->isWindowCreated())
            page->exchange(save);
    exchange(save);
}

} // namespace Yx3d
