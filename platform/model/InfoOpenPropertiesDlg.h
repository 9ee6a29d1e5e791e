#pragma once

#include "model/Observer.h"

namespace Yx {

/// Comes with Message::OpenProperties and says how the dialog opens.
class InfoOpenPropertiesDlg : public ObserverInfo {
    KW_CLASS(InfoOpenPropertiesDlg, ObserverInfo)
public:
    explicit InfoOpenPropertiesDlg(bool generalPageFirst = false, bool modal = false)
        : m_generalPageFirst(generalPageFirst), m_modal(modal)
    {}

    bool isGeneralPageFirst() const { return m_generalPageFirst; }
    bool isModal() const { return m_modal; }
    /// The dialog may delete its object, for one that has just been made.
    bool isDeleteFitEnabled() const { return m_deleteFitEnabled; }
    void setDeleteFitEnabled(bool enabled) { m_deleteFitEnabled = enabled; }
    /// The model had no changes before the object was made: taking it back leaves the model unchanged again.
    bool isUnchangedBefore() const { return m_unchangedBefore; }
    void setUnchangedBefore(bool unchanged) { m_unchangedBefore = unchanged; }

private:
    bool m_generalPageFirst, m_modal;
    bool m_deleteFitEnabled = false;
    bool m_unchangedBefore = false;
};

} // namespace Yx
