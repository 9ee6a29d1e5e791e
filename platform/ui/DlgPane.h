#pragma once

#include "model/LengthConverter.h"
#include "ui/DataExchange.h"

#include <QWidget>

namespace Yx {

/// What dialogs and their pages share: the pairs of controls and values, the unit converters as they were when the
/// pane was made, and finding controls by their resource symbol. UI thread.
class DlgPane {
public:
    explicit DlgPane(QWidget& widget) : m_widget(widget) {}
    virtual ~DlgPane() = default;

    /// Saving reads the controls into the values; see DataExchange::finish for a field that holds no number.
    void exchange(bool save);
    /// Reads the controls into the values; false, with the values as they were, when a field held no number, of
    /// which the user has been told.
    bool readControls();

    /// The control with that resource symbol, or null.
    template <class Control = QWidget>
    Control* control(const char* id) const
    {
        return m_widget.findChild<Control*>(QString::fromLatin1(id));
    }
    void enableControl(const char* id, bool enabled) const;
    void showControl(const char* id, bool shown) const;

    /// Lengths in the main unit, lengths in the small one, and angles.
    const LengthConverterOnUsage& lengthConverter() const { return m_lengthConverter; }
    const LengthConverterOnUsage& smallLengthConverter() const { return m_smallLengthConverter; }
    const AngleConverterOnUsage& angleConverter() const { return m_angleConverter; }

protected:
    virtual void doDataExchange(DataExchange&) {}

private:
    QWidget& m_widget;
    LengthConverterOnUsage m_lengthConverter{LengthUsage::Main};
    LengthConverterOnUsage m_smallLengthConverter{LengthUsage::Small};
    AngleConverterOnUsage m_angleConverter{LengthUsage::Main};
};

} // namespace Yx
