/*
 * Moves values between Qt controls and the variables bound to them, in the direction set by
 * m_save. When loading, a binding call fills its control at once. When saving, it queues a closure
 * in m_writes that carries what was read, and the variable stays untouched. A refused edit goes
 * through fail, which only notes it; finish then either runs the whole queue or throws, so a
 * refusal leaves the bound variables as they were. The closures hold references, so those
 * variables must outlive finish.
 */
#include "ui/DataExchange.h"

#include "base/FieldFigure.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "model/LengthConverter.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

namespace Yx {
namespace {

const String NoNumber = "Please enter a number.";

/// "Please enter a number.", which names the field where it has a name.
String noNumberIn(const QLineEdit* edit)
{
    const QString field = fieldName(edit);
    return field.isEmpty() ? NoNumber : fromQt(field) + ": please enter a number.";
}

/// A bound as the user types it, written out as the fields show their figures: 1000000 and 0.0000001, not 1e+06.
String boundText(double bound)
{
    return fieldFigure(bound);
}

QString shownNumber(double value, int decimals)
{
    return toQt(decimals >= 0 ? String::figure(value, decimals) : fieldFigure(value));
}

// Takes the float unwidened: as a double, 0.1f is about 0.10000000149, and a figure that reads
// back as that double needs the extra digits.
QString shownNumber(float value, int decimals)
{
    return toQt(decimals >= 0 ? String::figure(value, decimals) : fieldFigure(value));
}

} // namespace

void DataExchange::text(QLineEdit* edit, String& value)
{
    if (!edit)
        return;
    if (m_save)
        m_writes.push_back([&value, text = fromQt(edit->text())] { value = text; });
    else
        edit->setText(toQt(value));
}

void DataExchange::texts(Bindings<String> edits)
{
    for (const auto& [id, value] : edits)
        text(m_pane.findChild<QLineEdit*>(QString::fromLatin1(id)), value);
}

void DataExchange::checks(Bindings<int> boxes)
{
    for (const auto& [id, value] : boxes)
        check(m_pane.findChild<QAbstractButton*>(QString::fromLatin1(id)), value);
}

void DataExchange::number(QLineEdit* edit, double& value, int decimals)
{
    if (!edit)
        return;
    if (!m_save) {
        edit->setText(shownNumber(value, decimals));
        return;
    }
    if (const auto parsed = parseNumber(fromQt(edit->text())))
        m_writes.push_back([&value, parsed = *parsed] { value = parsed; });
    else
        fail(edit, noNumberIn(edit));
}

void DataExchange::number(QLineEdit* edit, float& value, int decimals)
{
    if (!edit)
        return;
    if (!m_save) {
        edit->setText(shownNumber(value, decimals));
        return;
    }
    // Parsed as a double and narrowed here, so digits beyond a float's precision are lost:
    // 16777217 is stored as 16777216.
    if (const auto parsed = parseNumber(fromQt(edit->text())))
        m_writes.push_back([&value, parsed = float(*parsed)] { value = parsed; });
    else
        fail(edit, noNumberIn(edit));
}

void DataExchange::integer(QLineEdit* edit, int& value)
{
    if (!edit)
        return;
    if (!m_save) {
        edit->setText(QString::number(value));
        return;
    }
    if (const auto parsed = parseInteger(fromQt(edit->text())))
        m_writes.push_back([&value, parsed = *parsed] { value = parsed; });
    else
        fail(edit, noNumberIn(edit));
}

void DataExchange::numberText(QLineEdit* edit, String& value)
{
    // fail does not end the pass: text below still queues its write, which finish then leaves
    // unrun.
    if (m_save && edit && !parseNumber(fromQt(edit->text())))
        fail(edit, noNumberIn(edit));
    text(edit, value);
}

void DataExchange::integerText(QLineEdit* edit, String& value)
{
    if (m_save && edit && !parseInteger(fromQt(edit->text())))
        fail(edit, noNumberIn(edit));
    text(edit, value);
}

void DataExchange::check(QAbstractButton* box, int& value)
{
    if (!box)
        return;
    // Any value but 0 shows as checked, so a 5 that is loaded comes back as 1.
    if (m_save)
        m_writes.push_back([&value, on = box->isChecked()] { value = on ? 1 : 0; });
    else
        box->setChecked(value != 0);
}

void DataExchange::radio(const std::vector<QAbstractButton*>& group, int& value)
{
    if (m_save) {
        // A null button keeps its place in the count: in a group of button, null, button, the last
        // one is index 2.
        int checked = -1;
        for (size_t index = 0; index < group.size(); ++index)
            if (group[index] && group[index]->isChecked())
                checked = int(index);
        m_writes.push_back([&value, checked] { value = checked; });
        return;
    }
    for (size_t index = 0; index < group.size(); ++index) {
        if (!group[index])
            continue;
        // An exclusive group refuses to uncheck its checked button; checking the chosen one moves the mark.
        if (int(index) == value)
            group[index]->setChecked(true);
        else if (!group[index]->autoExclusive())
            group[index]->setChecked(false);
    }
    // No button stands for such a value (-1 or 3 in a group of three), so all must end unchecked.
    // Qt keeps one button of an auto-exclusive group checked, so the property is switched off
    // around the change and then restored.
    if (value < 0 || size_t(value) >= group.size()) {
        for (QAbstractButton* button : group) {
            if (!button)
                continue;
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(exclusive);
        }
    }
}

void DataExchange::slider(QSlider* slider, int& value)
{
    if (!slider)
        return;
    // QSlider clamps to its range: on a slider from 0 to 100, a value of 150 shows as 100, and a
    // later save writes 100.
    if (m_save)
        m_writes.push_back([&value, position = slider->value()] { value = position; });
    else
        slider->setValue(value);
}

void DataExchange::combo(QComboBox* combo, int& value)
{
    if (!combo)
        return;
    // An index past the last entry selects nothing, and the next save writes -1. The entries must
    // therefore be filled in before loading: in an empty combo, 0 already counts as past the end.
    if (m_save)
        m_writes.push_back([&value, index = combo->currentIndex()] { value = index; });
    else
        combo->setCurrentIndex(value < combo->count() ? value : -1);
}

void DataExchange::fail(QLineEdit* edit, const String& sentence)
{
    // Order of calls matters: to have its own sentence told, requireNumber must come before number
    // on the same edit.
    if (!m_failed) {
        m_failed = edit;
        m_sentence = sentence;
    }
}

std::optional<double> DataExchange::typedNumber(const QLineEdit* edit)
{
    return edit ? parseNumber(fromQt(edit->text())) : std::nullopt;
}

void DataExchange::refuse(QLineEdit* edit, const String& sentence)
{
    if (m_save && edit)
        fail(edit, sentence);
}

void DataExchange::requireNumber(QLineEdit* edit, const String& field)
{
    if (m_save && edit && !typedNumber(edit))
        fail(edit, field + ": please enter a number.");
}

void DataExchange::notBelow(QLineEdit* edit, double minimum, const String& field)
{
    // The bound itself is accepted. A text that holds no number passes here; refusing it is left
    // to number or requireNumber.
    if (const auto value = m_save ? typedNumber(edit) : std::nullopt; value && *value < minimum) {
        fail(edit, field + ": please enter a number of at least " + boundText(minimum) + ".");
    }
}

void DataExchange::notAbove(QLineEdit* edit, double maximum, const String& field)
{
    if (const auto value = m_save ? typedNumber(edit) : std::nullopt; value && *value > maximum) {
        fail(edit, field + ": please enter a number of at most " + boundText(maximum) + ".");
    }
}

void DataExchange::within(QLineEdit* edit, double lowest, double highest, const String& field)
{
    // Phrased as "not inside" because a NaN compares false with everything: it would fail the
    // inner test and be refused.
    if (const auto value = m_save ? typedNumber(edit) : std::nullopt; value && !(*value >= lowest && *value <= highest))
        fail(edit, field + ": please enter a number from " + boundText(lowest) + " to " + boundText(highest) + ".");
}

void DataExchange::notBeyond(QLineEdit* edit, double magnitude, const String& field)
{
    // The magnitude must not be negative: 5 allows -5 to 5, but -5 would ask for a number from 5
    // to -5, which none satisfies.
    within(edit, -magnitude, magnitude, field);
}

bool DataExchange::isLeavingForCancel(const QWidget& pane)
{
    // The focus widget is application-wide and may be null; comparing windows keeps another
    // dialog's Cancel from counting.
    const QWidget* focus = QApplication::focusWidget();
    const bool isCancel = focus && (focus->objectName() == "IDCANCEL" || focus->objectName() == "IDCLOSE");
    return isCancel && focus->window() == pane.window();
}

void DataExchange::focusRefused(QLineEdit* edit)
{
    // Must be alive during setFocus, which can run the exchange of the field losing the focus;
    // finish then finds isActive true and stays silent.
    const Untold untold;
    edit->setFocus();
    edit->selectAll();
}

void DataExchange::finish()
{
    if (m_failed) {
        // Read before the message and the focus change, so that the exception carries the text
        // that was refused.
        const String typed = fromQt(m_failed->text());
        // A message now would take the click that the focus came with, and the field would never let Cancel be
        // reached.
        if (isLeavingForCancel(m_pane) || Untold::isActive())
            throw Exception_StringIsInvalidNumber(typed);
        SyncMessageBoxUserInform(m_sentence);
        focusRefused(m_failed);
        throw Exception_StringIsInvalidNumber(typed);
    }
    // Runs in the order of the binding calls, so if two controls share a variable, the later one
    // wins.
    for (const auto& write : m_writes)
        write();
    m_writes.clear();
}

} // namespace Yx
