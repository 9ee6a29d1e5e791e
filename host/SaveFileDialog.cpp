#include "SaveFileDialog.h"

#include "QtGlue.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace Host {

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                               Judge judge)
    : QFileDialog(parent, title, folder, filter), m_judge(std::move(judge))
{
    setAcceptMode(QFileDialog::AcceptSave);
    // The question comes from `accept`, after the writer has had its say.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void SaveFileDialog::followTheNameField()
{
    const auto* field = findChild<QLineEdit*>(NameField);
    auto* list = findChild<QAbstractItemView*>(FileList);
    if (!field || !list || field->text().isEmpty())
        return;
    // A folder highlighted in the list is opened, as the dialog does with it; it never stands in the name field.
    const QModelIndexList highlighted = list->selectionModel()->selectedRows();
    const bool isAnotherFile = std::ranges::any_of(highlighted, [&](const QModelIndex& row) {
        return !QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir() && row.data() != field->text();
    });
    if (isAnotherFile)
        list->selectionModel()->clearSelection();
}

void SaveFileDialog::giveTheNameFieldTheKeyboard()
{
    // Without a window manager nobody gives the dialog back the keyboard that the message took.
    activateWindow();
    if (auto* field = findChild<QLineEdit*>(NameField))
        field->setFocus(Qt::OtherFocusReason);
}

void SaveFileDialog::accept()
{
    followTheNameField();
    const QStringList chosen = selectedFiles();
    // A folder is opened, as the dialog does with it.
    if (chosen.size() != 1 || QFileInfo(chosen.front()).isDir())
        return QFileDialog::accept();
    const WriteTarget target = m_judge(toPath(chosen.front()), selectedNameFilter());
    if (!target.refusal.empty()) {
        QMessageBox::warning(this, "Yx3d", QString::fromStdString(target.refusal));
        giveTheNameFieldTheKeyboard();
        return;
    }
    std::error_code error;
    if (std::filesystem::exists(target.file, error)) {
        const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFile::decodeName(target.file.filename().c_str()));
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
            QMessageBox::Yes)
            return;
    }
    m_target = target.file;
    QFileDialog::accept();
}

} // namespace Host
