#pragma once

#include "base/String.h"
#include "base/Uuid.h"

#include <functional>
#include <vector>

namespace Yx {
class BaseViewer;
}

namespace Host {

using namespace Kw_1_1;

/// The sentence of the status bar, which tells what the tool of a view waits for, or what it has just done, and
/// nothing that has stopped being true. A sentence belongs to the tool that was current in the input view when it was
/// told, and goes when that tool does: with Escape, another tool, or its view, as when another file is opened. Each
/// view also keeps the last sentence of its own tool, for a foot of its own, while the bar shows the latest of any
/// view. UI thread, but for `currentTool`.
class StatusLine {
public:
    /// The tool that a sentence told now belongs to. Any thread.
    struct Tool {
        Yx::Uuid viewer;     ///< Nil when there is no view: the sentence goes with the next change of any tool.
        unsigned change = 0; ///< The viewer's count of handler changes then.
    };
    static Tool currentTool();
    /// The tool that is current in the viewer now. Any thread.
    static Tool toolOf(const Yx::BaseViewer& viewer);

    /// Shows the text, unless its tool has ended since it was told; an empty text clears the line.
    void show(const String& text, const Tool& teller);
    /// A view's tool has changed: the sentence of a tool that has ended goes.
    void toolChanged();

    const String& text() const { return m_text; }
    /// What the running tool of that viewer last told, else nothing: the foot of a quick view shows only what its own
    /// tool waits for, whatever tools of other views have told since.
    String textFor(const Yx::Uuid& viewer) const;
    /// Called with each new text, empty when the line is cleared.
    std::function<void(const String&)> onChanged = [](const String&) {};

private:
    struct Told {
        String text;
        Tool teller;
    };
    static bool hasEnded(const Tool& tool);
    void keepForItsView(const String& text, const Tool& teller);

    String m_text;
    Tool m_teller;
    /// The last sentence of each view whose tool still runs.
    std::vector<Told> m_ofViews;
};

} // namespace Host
