/*
 * Keeps the whole sentence apart from the label's text and cuts it afresh at each new prompt or
 * resize, so widening brings letters back.
 */
#include "PromptLabel.h"

namespace Host {

void PromptLabel::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    fit();
}

QSize PromptLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void PromptLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void PromptLabel::fit()
{
    const QString shown = fontMetrics().elidedText(m_prompt, Qt::ElideRight, contentsRect().width());
    setText(shown);
    // An empty tip shows nothing when the sentence fits.
    setToolTip(shown == m_prompt ? QString() : m_prompt);
}

} // namespace Host
