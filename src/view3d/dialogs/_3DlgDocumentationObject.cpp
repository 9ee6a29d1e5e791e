/*
 * Edits the name and the links of a documentation object, and can take a freshly placed one back
 * out of the model. The name travels through m_name and the data exchange, while the links are
 * moved by hand between the model and a multi-line field. Both directions find the object with
 * getDocument under the model lock. setOption arms the removal that onCancel carries out, and
 * setValues disarms it.
 */
#include "view3d/dialogs/_3DlgDocumentationObject.h"

#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/scene/_3Object.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx3d {
namespace {

QString linesOf(const std::vector<String>& links)
{
    QStringList lines;
    for (const String& link : links)
        lines << Yx::toQt(link);
    return lines.join('\n');
}

/// Blank lines and the spaces around a link are no part of it.
std::vector<String> linksIn(const QString& text)
{
    std::vector<String> links;
    for (const QString& line : text.split('\n')) {
        // Trimming comes before the test, so a line of mere blanks counts as empty: the three
        // lines " a ", "  " and "b" give the two links a and b.
        if (const QString link = line.trimmed(); !link.isEmpty())
            links.push_back(String(link.toStdString()));
    }
    return links;
}

} // namespace

_3DlgDocumentationObject::_3DlgDocumentationObject() : DlgWindow("Documentation")
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(Yx::addLabel(this, nullptr, "Name:"), 0, 0);
    grid->addWidget(Yx::addEdit(this, "IDC_DOCUMENTATION_NAME"), 0, 1);
    grid->addWidget(Yx::addLabel(this, nullptr, "Links, one a line:"), 1, 0, 1, 2);
    auto* links = new QPlainTextEdit(this);
    links->setObjectName("IDC_DOCUMENTATION_LINKS");
    // Without wrapping, one line on the screen is one link.
    links->setLineWrapMode(QPlainTextEdit::NoWrap);
    links->setTabChangesFocus(true);
    grid->addWidget(links, 2, 0, 1, 2);
    layout->addLayout(grid);
    layout->addLayout(addButtonRow({Yx::GetButton, Yx::ApplyButton, Yx::OkButton, Yx::CancelButton}, RowAlign::Right));
}

void _3DlgDocumentationObject::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.text(control<QLineEdit>("IDC_DOCUMENTATION_NAME"), m_name);
}

SmartPtr<Yx::DocumentationObject> _3DlgDocumentationObject::getDocument() const
{
    const SmartPtr<Yx::Object> bound = getObject();
    // A scene node leads to the object that it stands for; anything else has to be the
    // documentation object itself, or the cast gives null.
    if (const auto* node = dynamicCast<_3Object>(bound.get()))
        return dynamicCast<Yx::DocumentationObject>(node->getCorrespondingYXObject());
    return dynamicCast<Yx::DocumentationObject>(bound);
}

void _3DlgDocumentationObject::getValues()
{
    // Filled inside the block and shown after it, so that the model lock is released before the
    // widgets are touched.
    QString links;
    {
        const Yx::AllocMain lock;
        const auto document = getDocument();
        if (!document)
            return;
        m_name = document->getName();
        links = linesOf(document->get(Yx::DocumentationObject::Hyperlinks));
    }
    exchange(false);
    control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS")->setPlainText(links);
}

void _3DlgDocumentationObject::setOption(std::string_view name, bool on)
{
    if (name == "enableCancelFit") {
        m_cancelRemoves = on;
    } else if (name == Yx::DlgBase::UnchangedBeforeFit) {
        const Yx::AllocMain lock;
        m_changesOfPlacement.remember(Yx::Models::theRoot().get(), on);
    }
}

void _3DlgDocumentationObject::onCancel()
{
    // The flag is cleared as it is read, so a second Cancel removes nothing.
    if (std::exchange(m_cancelRemoves, false)) {
        const Yx::AllocMain lock;
        const auto document = getDocument();
        if (const SmartPtr<Yx::Object> folder = document ? document->getParent() : nullptr) {
            // The root and the state of its changes are asked for before rmChild, because the
            // removal alters the very tree that they describe.
            const SmartPtr<Yx::RootObject> root = folder->findRoot();
            const bool onlyTheNoteChanged = m_changesOfPlacement.onlyItChanged(root.get());
            folder->rmChild(document.get());
            // The model's folder of notes is made for the first one, and goes with it when nothing else is in it.
            if (root && root->isSpecialFolder(folder.get()) && folder->getNumChildren() == 0 && folder->getParent())
                folder->getParent()->rmChild(folder.get());
            if (root && onlyTheNoteChanged)
                root->setModified(false);
        }
    }
    DlgWindow::onCancel();
}

void _3DlgDocumentationObject::setValues()
{
    exchange(true);
    // Once applied, the object is the user's.
    m_cancelRemoves = false;
    const std::vector<String> links = linksIn(control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS")->toPlainText());
    const Yx::AllocMain lock;
    const auto document = getDocument();
    if (!document)
        return;
    // Only what differs is written, so applying an untouched dialog sets nothing on the object.
    if (document->getName() != m_name)
        document->set(Yx::Object::NameAttr, m_name, {.who = getObserver()});
    if (document->get(Yx::DocumentationObject::Hyperlinks) != links)
        document->set(Yx::DocumentationObject::Hyperlinks, links, {.who = getObserver()});
}

} // namespace Yx3d
