#include "ui/SheetDlgWindow.h"

#include "model/AllocMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx {

SheetDlgWindow::SheetDlgWindow(const QString& caption, const char* sheetId, PageWindows windows, PropertySheet* sheet)
    : DlgWindow(caption), m_sheet(sheet ? sheet : new PropertySheet(this)),
      m_buttons(addButtonRow({GetButton, ApplyButton, OkButton, CancelButton})),
      m_cancel(control<QPushButton>(CancelButton.id)), m_pageWindows(windows)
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
    const int cancelAt = m_buttons->indexOf(m_cancel);
    // Tab goes along the row as it stands, even when pages were made before this button.
    setTabOrder(m_buttons->itemAt(cancelAt - 1)->widget(), made);
    setTabOrder(made, m_cancel);
    m_buttons->insertWidget(cancelAt, made);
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
