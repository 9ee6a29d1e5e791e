#pragma once

#include <QLabel>

namespace Host {

/// The status bar's sentence of what the tool waits for. It shows the sentence whole where the bar is wide enough;
/// in a narrower window it cuts it with "…" and shows it whole in its tip, where a plain label would cut it without
/// a sign. It asks for no width of its own, so a long sentence does not widen the window. UI thread.
class PromptLabel : public QLabel {
public:
    /// The sentence is plain text, which is cut by the letter.
    PromptLabel() { setTextFormat(Qt::PlainText); }

    void setPrompt(const QString& prompt);
    const QString& prompt() const { return m_prompt; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Shows as much of the sentence as the label's width takes.
    void fit();

    QString m_prompt;
};

} // namespace Host
