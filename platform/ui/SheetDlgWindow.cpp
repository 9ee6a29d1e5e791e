#include "ui/SheetDlgWindow.h"

#include "model/AllocMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx {

SheetDlgWindow::SheetDlgWindow(const QString& caption, const char* sheetId, PageWindows windows, PropertySheet* sheet,
                               TabOrder tabOrder)
    : DlgWindow(caption), m_sheet(adoptSheet(sheet)),
      m_buttons(addButtonRow({GetButton, ApplyButton, OkButton, CancelButton})),
      m_cancel(control<QPushButton>(CancelButton.id)), m_pageWindows(windows), m_tabOrderOfButtons(tabOrder)
{
    m_sheet->setObjectName(sheetId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addLayout(m_buttons);
}

PropertySheet* SheetDlgWindow::adoptSheet(PropertySheet* sheet)
{
    if (!sheet)
        return new PropertySheet(this);
    // Before the buttons are made, so that Tab reaches the sheet's tabs first, as it does a plain sheet's.
    sheet->setParent(this);
    return sheet;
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
    // A new child joins the end of the focus chain, behind the buttons.
    if (m_tabOrderOfButtons == TabOrder::PageFirst)
        moveButtonsAfterPages();
}

QWidget* SheetDlgWindow::lastInTabOrder()
{
    // The focus chain is a ring through the dialog. Tab orders only widgets that take the focus, and the chain holds
    // others too, such as the parts of a list.
    QWidget* last = previousInFocusChain();
    while (last != this && last->focusPolicy() == Qt::NoFocus)
        last = last->previousInFocusChain();
    return last;
}

void SheetDlgWindow::moveButtonsAfterPages()
{
    for (int index = 0; index < m_buttons->count(); ++index)
        if (QWidget* button = m_buttons->itemAt(index)->widget())
            setTabOrder(lastInTabOrder(), button);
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
        if (asksPage(*page))
            page->getValues();
}

void SheetDlgWindow::setValues()
{
    for (PropBase* page : m_valuesOrder)
        if (asksPage(*page))
            page->setValues();
}

} // namespace Yx
