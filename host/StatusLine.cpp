#include "StatusLine.h"

#include "model/BaseViewer.h"

namespace Host {

StatusLine::Tool StatusLine::currentTool()
{
    const auto viewer = Yx::BaseViewer::getInputViewer();
    return viewer ? toolOf(*viewer) : Tool{};
}

StatusLine::Tool StatusLine::toolOf(const Yx::BaseViewer& viewer)
{
    return {viewer.getUuid(), viewer.getEventHandlerChanges()};
}

bool StatusLine::hasEnded(const Tool& tool)
{
    if (tool.viewer.isNil())
        return false;
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (viewer->getUuid() == tool.viewer)
            return viewer->getEventHandlerChanges() != tool.change;
    }
    // Its view has closed.
    return true;
}

void StatusLine::show(const String& text, const Tool& teller)
{
    if (hasEnded(teller))
        return;
    m_text = text;
    m_teller = teller;
    onChanged(m_text);
}

void StatusLine::toolChanged()
{
    if (m_text.isEmpty() || !(m_teller.viewer.isNil() || hasEnded(m_teller)))
        return;
    m_text = {};
    onChanged(m_text);
}

} // namespace Host
