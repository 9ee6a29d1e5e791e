#pragma once

#include "base/String.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSlider;
class QWidget;

namespace Yx {

/// One pass between a dialog's controls and its values, in either direction. A pane declares its pairs in
/// `doDataExchange`; saving reads every control first and changes no value at all when one edit holds no number.
/// A missing control is passed over. UI thread.
class DataExchange {
public:
    /// Controls named by their resource symbols, each with its value.
    template <class Value>
    using Bindings = std::initializer_list<std::pair<const char*, Value&>>;

    /// `pane` holds the controls that the bindings name.
    DataExchange(bool save, const QWidget& pane) : m_save(save), m_pane(pane) {}

    bool isSaving() const { return m_save; }

    void text(QLineEdit* edit, String& value);
    /// Shown with the fewest digits that read back the same, or with `decimals` places.
    void number(QLineEdit* edit, double& value, int decimals = -1);
    void number(QLineEdit* edit, float& value, int decimals = -1);
    void integer(QLineEdit* edit, int& value);
    /// The text as typed, for a value that is converted later; refused as `number` and `integer` refuse theirs
    /// unless it is a number, or a whole number.
    void numberText(QLineEdit* edit, String& value);
    void integerText(QLineEdit* edit, String& value);

    // Values that a field's meaning rules out. While saving, they are refused as a text that is no number is, but
    // the user is told a sentence that names the field; the first refusal of a pass is the one told.

    /// The number that the edit holds, if it holds one.
    static std::optional<double> typedNumber(const QLineEdit* edit);
    void refuse(QLineEdit* edit, const String& sentence);
    /// Refuses a text that is no number with a sentence that names the field, as the dialog labels it.
    void requireNumber(QLineEdit* edit, const String& field);
    /// Refuses a number below `minimum`.
    void notBelow(QLineEdit* edit, double minimum, const String& field);
    /// Refuses a number above `maximum`.
    void notAbove(QLineEdit* edit, double maximum, const String& field);
    /// Refuses a number below `lowest` or above `highest`.
    void within(QLineEdit* edit, double lowest, double highest, const String& field);
    /// Refuses a number farther than `magnitude` from 0, either way.
    void notBeyond(QLineEdit* edit, double magnitude, const String& field);
    /// 0 or 1.
    void check(QAbstractButton* box, int& value);
    /// A table of `text` and of `check`.
    void texts(Bindings<String> edits);
    void checks(Bindings<int> boxes);
    /// The index of the checked button of a group, -1 for none.
    void radio(const std::vector<QAbstractButton*>& group, int& value);
    void slider(QSlider* slider, int& value);
    /// The selected entry, -1 for none.
    void combo(QComboBox* combo, int& value);

    /// Writes what was read into the values. Without a failure, true; otherwise the user is told "FIELD: please
    /// enter a number." with the field's name (see `fieldName`), "Please enter a number." for a field without one, or
    /// the sentence of the refusal; the edit gets the focus with its text as typed, and
    /// Exception_StringIsInvalidNumber is thrown. While the focus goes to the window's Cancel or Close, the user is
    /// told nothing and the focus stays there, so that the click goes on to close the window.
    void finish();

    /// Whether the focus has gone to the Cancel or Close button of the window that holds `pane`: a field that is left
    /// for it is left for good.
    static bool isLeavingForCancel(const QWidget& pane);

    /// While one lives, a refusal throws as it does, but the user is not told and the focus stays where it went. For a
    /// field that is left for a control which acts next and reads the fields itself, so that a value is refused once.
    class Untold {
    public:
        explicit Untold(bool untold = true) : m_untold(untold) { s_count += untold; }
        Untold(const Untold&) = delete;
        ~Untold() { s_count -= m_untold; }
        static bool isActive() { return s_count > 0; }

    private:
        bool m_untold;
        static inline int s_count = 0;
    };

    /// Gives the refused field the focus with its whole text selected. The field that the focus comes from is not
    /// left by the user, and tells nothing of its own.
    static void focusRefused(QLineEdit* edit);

private:
    void fail(QLineEdit* edit, const String& sentence);

    bool m_save;
    const QWidget& m_pane;
    std::vector<std::function<void()>> m_writes;
    QLineEdit* m_failed = nullptr;
    String m_sentence;
};

} // namespace Yx
