#pragma once

#include <QFileDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Host {

/// What a name chosen in a save dialog comes to: the file that a writer would write, or why it writes none.
struct WriteTarget {
    std::filesystem::path file;
    /// A sentence for the user; empty where the file may be written.
    std::string refusal;
};

/// A file dialog that asks for a file to write. A name that the writer refuses is refused while the dialog stays open,
/// before anything is asked, and only a file that would be written is asked about when it is there already: nobody
/// agrees to replace a file that is then not written after all. Lives on the main thread, for one `exec`.
class SaveFileDialog : public QFileDialog {
public:
    /// Judges the name chosen under the chosen type, one of the dialog's name filters.
    using Judge = std::function<WriteTarget(const std::filesystem::path& chosen, const QString& type)>;

    SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter, Judge judge);

    /// The file to write once `exec` was accepted; nothing before, or when the dialog was cancelled.
    const std::optional<std::filesystem::path>& target() const { return m_target; }

    void accept() override;

private:
    /// The names that the dialog gives its own name field and list of files.
    static constexpr const char* NameField = "fileNameEdit";
    static constexpr const char* FileList = "listView";

    /// The name field holds what the user chose: a file clicked in the list is copied into it. The list keeps its
    /// highlight, though, when a name is typed while the field lacks the keyboard, and the dialog would go by the
    /// highlight; a highlighted file that the field does not name is let go.
    void followTheNameField();
    /// After a refusal the user types the next name, into the field that holds the refused one.
    void giveTheNameFieldTheKeyboard();

    Judge m_judge;
    std::optional<std::filesystem::path> m_target;
};

} // namespace Host
