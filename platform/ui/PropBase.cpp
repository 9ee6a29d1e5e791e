/*
 * Implements the pages of a dialog's sheet, the name page built on them and the tab widget that
 * holds them. The first show of a page fills its controls and then runs onInitDialog; until then
 * the name page's reads and writes do nothing. After that, reading goes from the object through
 * the page's members to the controls, and writing goes the other way.
 */
#include "ui/PropBase.h"

#include "model/AllocMain.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/DlgWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Yx {

PropBase::PropBase(const QString& caption) : DlgPane(static_cast<QWidget&>(*this)), m_caption(caption)
{
    setWindowTitle(caption);
}

PropBase::~PropBase() = default;

void PropBase::ensureInitialised()
{
    if (m_initialised)
        return;
    // Set before the two calls below: an onInitDialog that calls getValues would otherwise find
    // isWindowCreated false and read nothing, and a nested call would start the set-up again.
    m_initialised = true;
    // The controls start with the values that the pane was made with.
    exchange(false);
    onInitDialog();
}

void PropBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensureInitialised();
}

void PropBase::applyNow()
{
    try {
        setValues();
    } catch (const Exception_StringIsInvalidNumber&) {
    }
}

void PropBase::pushValues()
{
    const PushingValues pushing(*this);
    exchange(false);
}

void PropBase::enableAllChildCtrl(bool enabled)
{
    // Direct children are enough, since Qt disables the widgets inside a disabled parent along
    // with it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

void PropBase::setModified(bool modified)
{
    if (auto* dialog = dynamic_cast<DlgWindow*>(window()))
        dialog->setModified(modified);
}

void PropBase::setObjName(const String& name)
{
    const AllocMain lock;
    if (const auto object = getObject(); object && object->getName() != name)
        object->set(Object::NameAttr, name, {.who = getObserver()});
}

GeneralPropsBase::GeneralPropsBase(const QString& caption) : PropBase(caption)
{
    auto* layout = new QFormLayout(this);
    layout->addRow(addLabel(this, nullptr, "Name:"), addEdit(this, "IDC_EDIT_NAME"));
}

void GeneralPropsBase::doDataExchange(DataExchange& exchange)
{
    exchange.text(control<QLineEdit>("IDC_EDIT_NAME"), m_name);
}

void GeneralPropsBase::getValues()
{
    if (!isWindowCreated())
        return;
    {
        // Held only while the name is copied; the controls are filled after its release. Without
        // an object, m_name keeps its last value.
        AllocMain lock;
        if (const auto object = getObject())
            m_name = object->getName();
    }
    exchange(false);
}

void GeneralPropsBase::setValues()
{
    if (!isWindowCreated())
        return;
    exchange(true);
    setObjName(m_name);
}

PropertySheet::PropertySheet(QWidget* parent) : QTabWidget(parent) {}

void PropertySheet::addPage(PropBase* page)
{
    addTab(page, page->caption());
}

std::vector<PropBase*> PropertySheet::pages() const
{
    std::vector<PropBase*> result;
    for (int index = 0; index < count(); ++index)
        if (auto* page = dynamic_cast<PropBase*>(widget(index)))
            result.push_back(page);
    return result;
}

void PropertySheet::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Later shows skip the selection below, so the sheet comes back with the tab that the user
    // left.
    m_shownOnce = true;
    if (count() > 1) {
        setCurrentIndex(1);
        setCurrentIndex(0);
    }
}

} // namespace Yx
