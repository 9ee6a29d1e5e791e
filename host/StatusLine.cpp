/*
 * Ties each sentence to a viewer's id and to its count of handler changes when the sentence was
 * told. A different count now, or a viewer gone from the list, means that the tool has ended.
 * Sentences enter through show, and toolChanged sweeps out the ended ones.
 */
#include "StatusLine.h"

#include "model/BaseViewer.h"

#include <algorithm>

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
    // A sentence that arrives after its tool has ended is dropped, leaving the current one.
    if (hasEnded(teller))
        return;
    m_text = text;
    m_teller = teller;
    keepForItsView(text, teller);
    onChanged(m_text);
}

void StatusLine::keepForItsView(const String& text, const Tool& teller)
{
    if (teller.viewer.isNil())
        return;
    // Keeps at most one entry per view; an empty text just removes it.
    std::erase_if(m_ofViews, [&](const Told& told) { return told.teller.viewer == teller.viewer; });
    if (!text.isEmpty())
        m_ofViews.push_back({text, teller});
}

void StatusLine::toolChanged()
{
    const size_t dropped = std::erase_if(m_ofViews, [](const Told& told) { return hasEnded(told.teller); });
    // hasEnded never reports a sentence without a view as ended, so it is cleared here.
    const bool barEnded = !m_text.isEmpty() && (m_teller.viewer.isNil() || hasEnded(m_teller));
    if (barEnded)
        m_text = {};
    // A foot of a view whose tool has ended changes even where the bar keeps its sentence.
    if (barEnded || dropped)
        onChanged(m_text);
}

String StatusLine::textFor(const Yx::Uuid& viewer) const
{
    const auto own = std::ranges::find_if(m_ofViews, [&](const Told& told) { return told.teller.viewer == viewer; });
    return own != m_ofViews.end() && !hasEnded(own->teller) ? own->text : String();
}

} // namespace Host
