#include "SaveFileDialog.h"

#include "QtGlue.h"

#include <QFileInfo>
#include <QMessageBox>

namespace Host {

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                               Judge judge)
    : QFileDialog(parent, title, folder, filter), m_judge(std::move(judge))
{
    setAcceptMode(QFileDialog::AcceptSave);
    // The question comes from `accept`, after the writer has had its say.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void SaveFileDialog::accept()
{
    const QStringList chosen = selectedFiles();
    // A folder is opened, as the dialog does with it.
    if (chosen.size() != 1 || QFileInfo(chosen.front()).isDir())
        return QFileDialog::accept();
    const WriteTarget target = m_judge(toPath(chosen.front()), selectedNameFilter());
    if (!target.refusal.empty()) {
        QMessageBox::warning(this, "Yx3d", QString::fromStdString(target.refusal));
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
