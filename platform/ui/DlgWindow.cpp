/*
 * Runs a dialog from first show to closing. showWindow and doModal both pass through
 * holdWhileShown, which makes the dialog hold a reference to itself and loads its controls the
 * first time. The common buttons lead to onGet, onSet, onOK and onCancel, and Qt's accept and
 * reject are routed to the last two. Closing through QDialog::accept or QDialog::reject ends in
 * done, which gives the reference up.
 */
#include "ui/DlgWindow.h"

#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/Post.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWindow>

namespace Yx {

// QDialog is the first base, so the widget that DlgPane refers to is already constructed.
DlgWindow::DlgWindow(const QString& caption) : DlgPane(static_cast<QWidget&>(*this)), m_title(caption)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

DlgWindow::~DlgWindow()
{
    leaveDlgList();
}

void DlgWindow::setObject(SmartPtr<Object> object)
{
    bindObject(std::move(object));
}

void DlgWindow::setTitle(const String& title)
{
    m_title = toQt(title);
    doSetTitle();
}

void DlgWindow::setModified(bool modified)
{
    if (modified == isWindowModified())
        return;
    setWindowModified(modified);
    doSetTitle();
}

void DlgWindow::doSetTitle()
{
    // Qt shows the mark in place of "[*]" while the window is modified.
    setWindowTitle(isWindowModified() ? m_title + "[*]" : m_title);
}

bool DlgWindow::onInitDialog()
{
    getValues();
    return true;
}

void DlgWindow::ensureInitialised()
{
    if (m_initialised)
        return;
    // Set before the calls below, so that a handler which asks for initialisation again returns at
    // once.
    m_initialised = true;
    // The controls start with the values that the pane was made with.
    exchange(false);
    onInitDialog();
}

void DlgWindow::holdWhileShown()
{
    m_self = this;
    enterDlgList();
    ensureInitialised();
    if (QWidget* main = getSafeMainWnd(); main && main->windowHandle()) {
        // winId makes Qt create the native window; until then windowHandle may be null and no
        // transient parent could be set.
        winId();
        if (QWindow* window = windowHandle())
            window->setTransientParent(main->windowHandle());
    }
}

void DlgWindow::showWindow()
{
    holdWhileShown();
    show();
    raise();
    activateWindow();
}

bool DlgWindow::doModal()
{
    // A blocked dialog gives the same false as a cancelled one.
    if (DlgBaseBlock::isBlocked() || !QApplication::instance())
        return false;
    holdWhileShown();
    return exec() == QDialog::Accepted;
}

void DlgWindow::closeWindow()
{
    // Calls QDialog's reject directly, so a subclass's onCancel, with effects such as removing a
    // point, does not run.
    if (isVisible() || m_self)
        QDialog::reject();
}

void DlgWindow::done(int result)
{
    QDialog::done(result);
    leaveDlgList();
    // The last reference may be this one, and a handler of this dialog may still be running.
    if (m_self)
        post(qApp, [keep = std::move(m_self)] {});
}

void DlgWindow::onGet()
{
    getValues();
}

bool DlgWindow::onSet()
{
    // The modified mark is cleared only if setValues returns; a refused field skips that line.
    try {
        setValues();
        setModified(false);
        return true;
    } catch (const Exception_StringIsInvalidNumber&) {
        return false;
    }
}

void DlgWindow::onOK()
{
    // The qualified call matters: this class's own accept calls onOK and would recurse. The same
    // holds for reject in onCancel.
    if (onSet())
        QDialog::accept();
}

void DlgWindow::onCancel()
{
    QDialog::reject();
}

QPushButton* DlgWindow::addCommonButton(QWidget* parent, const char* id, const QString& text)
{
    QPushButton* button = addButton(parent, id, text);
    // A string_view compares characters, where == on two char pointers would compare addresses.
    const std::string_view symbol = id;
    if (symbol == "IDC_GET_3D")
        connect(button, &QPushButton::clicked, this, [this] { onGet(); });
    else if (symbol == "IDC_SET_3D")
        connect(button, &QPushButton::clicked, this, [this] { onSet(); });
    else if (symbol == "IDOK") {
        connect(button, &QPushButton::clicked, this, [this] { onOK(); });
        // Return in a field accepts the dialog.
        button->setDefault(true);
    } else if (symbol == "IDCANCEL")
        connect(button, &QPushButton::clicked, this, [this] { onCancel(); });
    else if (symbol == "IDCLOSE")
        connect(button, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    return button;
}

QHBoxLayout* DlgWindow::addButtonRow(std::initializer_list<CommonButton> buttons, RowAlign align)
{
    auto* row = new QHBoxLayout;
    if (align == RowAlign::Right)
        row->addStretch();
    for (const CommonButton& button : buttons)
        row->addWidget(addCommonButton(this, button.id, button.text));
    return row;
}

} // namespace Yx
