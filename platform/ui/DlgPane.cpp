/*
 * Runs a subclass's doDataExchange as one load or save pass, and switches controls by name,
 * passing over names that match none.
 */
#include "ui/DlgPane.h"

#include "model/Exception.h"

namespace Yx {

void DlgPane::exchange(bool save)
{
    DataExchange exchange(save, m_widget);
    doDataExchange(exchange);
    exchange.finish();
}

bool DlgPane::readControls()
{
    // Catches only the refusal of a field; other exceptions reach the caller.
    try {
        exchange(true);
        return true;
    } catch (const Exception_StringIsInvalidNumber&) {
        return false;
    }
}

void DlgPane::enableControl(const char* id, bool enabled) const
{
    if (auto* widget = control(id))
        widget->setEnabled(enabled);
}

void DlgPane::showControl(const char* id, bool shown) const
{
    if (auto* widget = control(id))
        widget->setVisible(shown);
}

} // namespace Yx
