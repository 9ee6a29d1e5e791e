#include "ui/SheetDlgWindow.h"

#include "model/AllocMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx {

SheetDlgWindow::SheetDlgWindow(const QString& caption, const char* sheetId, PageWindows windows, PropertySheet* sheet)
    : DlgWindow(caption), m_sheet(sheet ? sheet : new PropertySheet(this)),
      m_buttons(addButtonRow({GetButton, ApplyButton, OkButton, CancelButton})), m_pageWindows(windows)
{
    m_sheet->setObjectName(sheetId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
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

QPushButton* SheetDlgWindow::addButtonBeforeCancel(CommonButton button)
{
    QPushButton* made = addCommonButton(this, button.id, button.text);
    // "Cancel" ends the row.
    m_buttons->insertWidget(m_buttons->count() - 1, made);
    return made;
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
