#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace Yx {

// The builders make one control each, as a child of `parent`, and name it by its resource symbol (`objectName`),
// by which dialogs, tests and the host find it. A label without a symbol gets none. The caller lays them out.

QPushButton* addButton(QWidget* parent, const char* id, const QString& text);
QCheckBox* addCheck(QWidget* parent, const char* id, const QString& text);
QRadioButton* addRadio(QWidget* parent, const char* id, const QString& text);
QLineEdit* addEdit(QWidget* parent, const char* id, bool readOnly = false);
QLabel* addLabel(QWidget* parent, const char* id, const QString& text);
QGroupBox* addGroup(QWidget* parent, const char* id, const QString& title);
/// Horizontal, with ticks below.
QSlider* addSlider(QWidget* parent, const char* id);
/// A drop-down list that takes no typed text.
QComboBox* addCombo(QWidget* parent, const char* id);
/// Items with a check box each; see `fillCheckList`.
QListWidget* addCheckList(QWidget* parent, const char* id);
/// A field that shows a colour.
QLabel* addSwatch(QWidget* parent, const char* id);
/// A label that shows one of the dialogs' pictures; see `setPicture`.
QLabel* addPicture(QWidget* parent, const char* id, const QString& resource = {});

/// A row of a form: a label, an edit and, where it has one, the label of its unit.
struct EditRow {
    const char* text;
    const char* id;
    const char* unitId = nullptr;
    const char* unit = nullptr;
    bool readOnly = false;
};
/// Lays the row out in columns 0 to 2 of that row of `grid`, and returns its edit.
QLineEdit* addEditRow(QGridLayout* grid, int row, QWidget* parent, const EditRow& entry);
/// A row of a form that shows a value and takes none: a label, and the label of the value, named `id`.
struct ValueRow {
    const char* text;
    const char* id;
};
/// Lays the row out in columns 0 and 1 of that row of `grid`, and returns the label of its value, empty until the
/// page sets it.
QLabel* addValueRow(QGridLayout* grid, int row, QWidget* parent, const ValueRow& entry);
/// A group box that holds one check box.
QGroupBox* addCheckGroup(QWidget* parent, const QString& title, const char* checkId, const QString& text);

/// Two small buttons, <id>_UP and <id>_DOWN, that step a value: up is +1, down -1.
class ArrowPair : public QWidget {
public:
    ArrowPair(QWidget* parent, const char* id);

    /// Gets +1 or -1 and the keyboard modifiers held at the click.
    std::function<void(int step, Qt::KeyboardModifiers modifiers)> onStep = [](int, Qt::KeyboardModifiers) {};

    QToolButton* up() const { return m_up; }
    QToolButton* down() const { return m_down; }

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
ArrowPair* addArrowPair(QWidget* parent, const char* id);

// Helpers.

void setSliderRange(QSlider* slider, int minimum, int maximum, int tickInterval, int pageStep);
/// Replaces the entries.
void fillCombo(QComboBox* combo, const QStringList& entries);
/// The index of the entry with that text, or -1.
int findComboText(const QComboBox* combo, const QString& text, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

/// Items sorted by text, each carrying one bit; an item is checked when its bit is set in `flags`.
void fillCheckList(QListWidget* list, std::vector<std::pair<QString, unsigned>> items, unsigned flags);
/// `flags` with the bit of every item set or cleared as the item is checked; other bits stay.
unsigned readCheckList(const QListWidget* list, unsigned flags);

void setSwatchColor(QWidget* swatch, const QColor& color);
QColor swatchColor(const QWidget* swatch);
/// The field that is being edited gets a yellow (255, 255, 0) background; off restores the normal one.
void setHighlighted(QWidget* field, bool on);
/// The colour of text that reads well on `background`.
QColor complementColor(const QColor& background);

/// Shows the dialogs' picture of that name, and keeps the name in the label's "resource" property. An empty name
/// clears the picture.
void setPicture(QLabel* label, const QString& resource);
/// Null for a name that no picture has.
bool hasPicture(const QString& resource);

/// Focuses the edit, selects its whole text and shows the caret.
void selectAllText(QLineEdit* edit);

/// Runs `left` in `context` when the user leaves the edit, by Return or by going elsewhere. Left for a button or a
/// slider of its own window, or by a Return that the dialog's default button takes, the edit tells no refusal of its
/// own: that control acts next and reads the fields as it needs them, and one press would tell it twice.
void onEditLeft(QLineEdit* edit, QObject* context, std::function<void()> left);

/// The name by which a sentence speaks of a field: its accessible name where it has one, else the text of the label
/// that stands before it in its row, without the colon. Empty when it has neither.
QString fieldName(const QWidget* field);

} // namespace Yx
