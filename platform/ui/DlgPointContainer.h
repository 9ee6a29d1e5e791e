#pragma once

#include "ui/DlgWindow.h"

namespace Yx {

/// "Point": the name of a point object and its position in its folder's frame, in the user's unit. For a point
/// that was just set, "Cancel" can take it back out of the model. UI thread, modeless.
class DlgPointContainer : public DlgWindow {
    KW_CLASS(DlgPointContainer, DlgWindow)
public:
    DlgPointContainer();

    void getValues() override;
    void setValues() override;
    void onCancel() override;

    /// "enableCancelFit" lets "Cancel" remove the point; "generalPageFirst" changes nothing, as there is one page.
    void setOption(std::string_view name, bool on) override;
    void enableCancelFit() override { m_cancelRemoves = true; }
    bool isCancelFitEnabled() const { return m_cancelRemoves; }

protected:
    void doDataExchange(DataExchange& exchange) override;

private:
    String m_name;
    double m_x = 0, m_y = 0, m_z = 0;
    bool m_cancelRemoves = false;
};

} // namespace Yx
