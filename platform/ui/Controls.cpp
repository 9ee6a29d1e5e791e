/*
 * Builds the dialogs' controls and form rows, and moves values between them and plain types such
 * as bit flags and colours. The builders go through one helper that sets the object name, and the
 * row builders are made from the single-control ones. Some state is kept in the widgets
 * themselves: a swatch's colour, a picture's name and the highlight stand in dynamic properties,
 * an item's bit in its user data. The last part deals with leaving an edit, where it looks at
 * where focus or Return goes next, and with finding the label that names a field.
 */
#include "ui/Controls.h"

#include "ui/DataExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Yx {
namespace {

// Returns the control in its own type, so that a builder can create, name and return it in one
// expression. Without an id the object name stays empty.
template <class Control>
Control* named(Control* control, const char* id)
{
    if (id)
        control->setObjectName(QString::fromLatin1(id));
    return control;
}

QString picturePath(const QString& resource)
{
    return ":/dialogs/" + resource + ".png";
}

} // namespace

QPushButton* addButton(QWidget* parent, const char* id, const QString& text)
{
    // In a dialog a focused button takes Return, as on any desktop; elsewhere the dialog's default does.
    return named(new QPushButton(text, parent), id);
}

QCheckBox* addCheck(QWidget* parent, const char* id, const QString& text)
{
    return named(new QCheckBox(text, parent), id);
}

// Qt makes radio buttons of the same parent exclusive by default, so the parent chosen here also
// decides which buttons form one choice.
QRadioButton* addRadio(QWidget* parent, const char* id, const QString& text)
{
    return named(new QRadioButton(text, parent), id);
}

QLineEdit* addEdit(QWidget* parent, const char* id, bool readOnly)
{
    auto* edit = named(new QLineEdit(parent), id);
    edit->setReadOnly(readOnly);
    return edit;
}

QLabel* addLabel(QWidget* parent, const char* id, const QString& text)
{
    return named(new QLabel(text, parent), id);
}

QGroupBox* addGroup(QWidget* parent, const char* id, const QString& title)
{
    return named(new QGroupBox(title, parent), id);
}

// The text's label gets no object name; the edit and the unit's label are named from the entry.
// Without a unit, column 2 of the row stays empty.
QLineEdit* addEditRow(QGridLayout* grid, int row, QWidget* parent, const EditRow& entry)
{
    grid->addWidget(addLabel(parent, nullptr, entry.text), row, 0);
    QLineEdit* edit = addEdit(parent, entry.id, entry.readOnly);
    grid->addWidget(edit, row, 1);
    if (entry.unit)
        grid->addWidget(addLabel(parent, entry.unitId, entry.unit), row, 2);
    return edit;
}

QLabel* addValueRow(QGridLayout* grid, int row, QWidget* parent, const ValueRow& entry)
{
    grid->addWidget(addLabel(parent, nullptr, entry.text), row, 0);
    QLabel* value = addLabel(parent, entry.id, {});
    grid->addWidget(value, row, 1);
    return value;
}

// The layout installs itself on the group through its constructor, so the group sizes itself
// around the check box.
QGroupBox* addCheckGroup(QWidget* parent, const QString& title, const char* checkId, const QString& text)
{
    QGroupBox* group = addGroup(parent, nullptr, title);
    (new QVBoxLayout(group))->addWidget(addCheck(group, checkId, text));
    return group;
}

QSlider* addSlider(QWidget* parent, const char* id)
{
    auto* slider = named(new QSlider(Qt::Horizontal, parent), id);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QComboBox* addCombo(QWidget* parent, const char* id)
{
    auto* combo = named(new QComboBox(parent), id);
    combo->setEditable(false);
    return combo;
}

// Starts out empty; the check boxes come with the items that `fillCheckList` adds.
QListWidget* addCheckList(QWidget* parent, const char* id)
{
    return named(new QListWidget(parent), id);
}

QLabel* addSwatch(QWidget* parent, const char* id)
{
    auto* swatch = named(new QLabel(parent), id);
    // A label without text would otherwise shrink to almost nothing in a layout.
    swatch->setMinimumSize(40, 18);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAutoFillBackground(true);
    return swatch;
}

QLabel* addPicture(QWidget* parent, const char* id, const QString& resource)
{
    auto* label = named(new QLabel(parent), id);
    setPicture(label, resource);
    return label;
}

ArrowPair::ArrowPair(QWidget* parent, const char* id) : QWidget(parent)
{
    // Must come first, as the buttons take their names from this one: "X" gives "X_UP" and
    // "X_DOWN".
    named(this, id);
    const QString name = objectName();
    m_up = new QToolButton(this);
    m_up->setObjectName(name + "_UP");
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(name + "_DOWN");
    m_down->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    // Looks `onStep` up at the click, so it can be assigned after construction. It must not be set
    // to an empty function, whose call would throw.
    QObject::connect(m_up, &QToolButton::clicked, this, [this] { onStep(+1, QGuiApplication::keyboardModifiers()); });
    QObject::connect(m_down, &QToolButton::clicked, this, [this] { onStep(-1, QGuiApplication::keyboardModifiers()); });
}

ArrowPair* addArrowPair(QWidget* parent, const char* id)
{
    return new ArrowPair(parent, id);
}

// Qt moves a value that lies outside the new range to its nearest end, which can emit
// `valueChanged`. Set the range before the value.
void setSliderRange(QSlider* slider, int minimum, int maximum, int tickInterval, int pageStep)
{
    slider->setRange(minimum, maximum);
    slider->setTickInterval(tickInterval);
    slider->setPageStep(pageStep);
}

// The former selection is lost, and slots connected to the combo's index may run during both
// steps.
void fillCombo(QComboBox* combo, const QStringList& entries)
{
    combo->clear();
    combo->addItems(entries);
}

// Compares whole texts; of equal entries the first is found.
int findComboText(const QComboBox* combo, const QString& text, Qt::CaseSensitivity sensitivity)
{
    for (int index = 0; index < combo->count(); ++index)
        if (combo->itemText(index).compare(text, sensitivity) == 0)
            return index;
    return -1;
}

void fillCheckList(QListWidget* list, std::vector<std::pair<QString, unsigned>> items, unsigned flags)
{
    // Items with the same text keep the order in which they were given.
    std::ranges::stable_sort(items,
                             [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
    list->clear();
    for (const auto& [text, bit] : items) {
        // Passing the list to the constructor appends the item at once. The settings below then
        // act on an item already in the list, so a slot on `itemChanged` would see it half filled.
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, bit);
        item->setCheckState(flags & bit ? Qt::Checked : Qt::Unchecked);
    }
}

// With `flags` 9 and items for bits 1 and 2, of which just 2 is checked, 9 loses bit 1 and becomes
// 8, then gains 2 and becomes 10. Bit 8 has no item and stays.
unsigned readCheckList(const QListWidget* list, unsigned flags)
{
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const unsigned bit = item->data(Qt::UserRole).toUInt();
        flags = item->checkState() == Qt::Checked ? flags | bit : flags & ~bit;
    }
    return flags;
}

void setSwatchColor(QWidget* swatch, const QColor& color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::WindowText, complementColor(color));
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(true);
    // `swatchColor` reads this property and not the palette, so a colour set by way of the palette
    // alone would not be seen.
    swatch->setProperty("color", color);
    swatch->update();
}

// An invalid colour where `setSwatchColor` has not been called.
QColor swatchColor(const QWidget* swatch)
{
    return swatch->property("color").value<QColor>();
}

void setHighlighted(QWidget* field, bool on)
{
    if (!on) {
        // A default palette makes the field inherit its colours again. It also drops other colours
        // set on the field, so a swatch should not be highlighted this way.
        field->setPalette(QPalette());
        field->setProperty("highlighted", false);
        return;
    }
    const QColor yellow(255, 255, 0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, yellow);
    palette.setColor(QPalette::Text, complementColor(yellow));
    field->setPalette(palette);
    field->setProperty("highlighted", true);
}

QColor complementColor(const QColor& background)
{
    // Perceived lightness; the middle goes to black, which most swatches are lighter than.
    const double lightness = 0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    // Yellow (255, 255, 0) comes to about 226 and gets black; pure red comes to about 76 and gets
    // white.
    return lightness < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

void setPicture(QLabel* label, const QString& resource)
{
    // The name is kept even when no picture of that name loads.
    label->setProperty("resource", resource);
    label->setPixmap(resource.isEmpty() ? QPixmap() : QPixmap(picturePath(resource)));
}

// Loads the picture to find out, so it costs as much as showing it.
bool hasPicture(const QString& resource)
{
    return !resource.isEmpty() && !QPixmap(picturePath(resource)).isNull();
}

void selectAllText(QLineEdit* edit)
{
    // Taking the focus can finish another edit, whose handler then runs before the text here is
    // selected.
    edit->setFocus();
    edit->selectAll();
}

namespace {

/// Whether a dialog's default button takes the Return that finished the edit: the key goes on to the dialog, which
/// clicks the first visible default button that it holds.
bool returnGoesToDefaultButton(const QLineEdit* edit)
{
    const auto* dialog = qobject_cast<const QDialog*>(edit->window());
    // An edit that still has the focus was finished by Return; after a move elsewhere the focus is
    // already on another widget.
    if (!dialog || QApplication::focusWidget() != edit)
        return false;
    const auto buttons = dialog->findChildren<const QPushButton*>();
    const auto taking = std::ranges::find_if(
        buttons, [](const QPushButton* button) { return button->isDefault() && button->isVisible(); });
    // Tests the first visible default button and looks no further if it is disabled, since the
    // dialog would not pass the key on to another one.
    return taking != buttons.end() && (*taking)->isEnabled();
}

/// Whether the focus has gone to a button or a slider of the edit's own window.
bool leftForAControl(const QLineEdit* edit)
{
    // Null when the focus has left the application, which does not count as going to a control.
    const QWidget* next = QApplication::focusWidget();
    return next && next != edit && next->window() == edit->window() &&
           (qobject_cast<const QAbstractButton*>(next) || qobject_cast<const QAbstractSlider*>(next));
}

} // namespace

void onEditLeft(QLineEdit* edit, QObject* context, std::function<void()> left)
{
    // `editingFinished` comes both from Return and from losing the focus. The connection ends with
    // the edit or with `context`, whichever goes first.
    QObject::connect(edit, &QLineEdit::editingFinished, context, [edit, left = std::move(left)] {
        // A named local, so that it lasts until `left` has returned; a temporary would be gone
        // before the call.
        const DataExchange::Untold untold(leftForAControl(edit) || returnGoesToDefaultButton(edit));
        left();
    });
}

namespace {

/// The layout, `layout` or one inside it, that holds `widget` as an item of its own.
QLayout* layoutHolding(QLayout* layout, const QWidget* widget)
{
    // Items that are widgets or spacers have no layout, so the recursion below passes null for
    // them and ends here.
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int index = 0; index < layout->count(); ++index) {
        if (QLayout* inner = layoutHolding(layout->itemAt(index)->layout(), widget))
            return inner;
    }
    return nullptr;
}

/// The nearest label before the field in its row of a grid, or just before it in a row of boxes.
const QLabel* labelBefore(const QWidget* field)
{
    // Finds the innermost layout around the field. A field in a row of boxes within a grid is
    // judged by that row alone; the grid's labels are not considered.
    QLayout* layout = field->parentWidget() ? layoutHolding(field->parentWidget()->layout(), field) : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rowSpan, &columnSpan);
        // Passes over empty cells and other widgets: for an edit in column 3 with a button in
        // column 2, a label in column 0 is still found.
        for (int before = column - 1; before >= 0; --before) {
            const QLayoutItem* item = grid->itemAtPosition(row, before);
            if (const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr)
                return label;
        }
        return nullptr;
    }
    if (auto* row = qobject_cast<QHBoxLayout*>(layout)) {
        const int index = row->indexOf(field);
        // Looks at the direct neighbour alone; a spacer or another control in between means no
        // label.
        return index > 0 ? qobject_cast<const QLabel*>(row->itemAt(index - 1)->widget()) : nullptr;
    }
    return nullptr;
}

} // namespace

QString fieldName(const QWidget* field)
{
    if (!field)
        return {};
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    const QLabel* label = labelBefore(field);
    // Strips the mnemonic marker and outer spaces first, so that a colon at the end is recognised:
    // "&Width: " becomes "Width:" and then "Width". The last trim deals with a space before the
    // colon.
    QString text = label ? label->text().remove('&').trimmed() : QString();
    if (text.endsWith(':'))
        text.chop(1);
    return text.trimmed();
}

} // namespace Yx
