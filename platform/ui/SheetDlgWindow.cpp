#include "ui/SheetDlgWindow.h"

#include "model/AllocMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx {

SheetDlgWindow::SheetDlgWindow(const QString& caption, const char* sheetId, PageWindows windows, PropertySheet* sheet)
    : DlgWindow(caption), m_sheet(sheet ? sheet : new PropertySheet(this)), m_buttons(new QHBoxLayout),
      m_pageWindows(windows)
{
    m_sheet->setObjectName(sheetId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    m_buttons->addWidget(addCommonButton(this, "IDC_GET_3D", "Get"));
    m_buttons->addWidget(addCommonButton(this, "IDC_SET_3D", "Apply"));
    m_buttons->addWidget(addCommonButton(this, "IDOK", "OK"));
    m_cancel = addCommonButton(this, "IDCANCEL", "Cancel");
    m_buttons->addWidget(m_cancel);
    layout->addLayout(m_buttons);
}

void SheetDlgWindow::registerPage(PropBase* page, ValuesOrder order)
{
    // A page that the sheet never takes goes with the sheet.
    page->setParent(m_sheet);
    page->hide();
    m_tabOrder.push_back(page);
    if (order == ValuesOrder::First)
        m_valuesOrder.insert(m_valuesOrder.begin(), page);
    else
        m_valuesOrder.push_back(page);
}

QPushButton* SheetDlgWindow::addButtonBeforeCancel(const char* id, const QString& text)
{
    QPushButton* button = addCommonButton(this, id, text);
    m_buttons->insertWidget(m_buttons->indexOf(m_cancel), button);
    return button;
}

bool SheetDlgWindow::onInitDialog()
{
    bindPages();
    fillSheet();
    getValues();
    return true;
}

void SheetDlgWindow::bindPages()
{
    const AllocMain lock;
    for (PropBase* page : m_tabOrder)
        page->setObject(getObject());
}

void SheetDlgWindow::fillSheet()
{
    for (PropBase* page : m_tabOrder)
        if (takesPage(*page))
            m_sheet->addPage(page);
    const std::vector<PropBase*> taken = m_sheet->pages();
    if (m_pageWindows == PageWindows::All)
        for (PropBase* page : taken)
            page->ensureInitialised();
    else if (!taken.empty())
        taken.front()->ensureInitialised();
    m_sheet->setCurrentIndex(0);
}

void SheetDlgWindow::getValues()
{
    for (PropBase* page : m_valuesOrder)
        page->getValues();
}

void SheetDlgWindow::setValues()
{
    for (PropBase* page : m_valuesOrder)
        page->setValues();
}

} // namespace Yx
