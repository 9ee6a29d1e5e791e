#pragma once

#include "JobBar.h"
#include "StatusLine.h"
#include "base/String.h"

#include <functional>

namespace Host {

/// Opens the panorama of a scan in a window of its own, and loads the scan's points on the host's job thread when
/// the panorama asks for them.
struct QuickViews {
    /// Runs work on the job thread, if it is free; set by the main window.
    std::function<bool(JobBar::Work, JobBar::Finish)> runJob;
    /// The parent of the windows; set by the main window.
    QWidget* owner = nullptr;

    /// Before their model goes.
    void closeAll();
    /// Shows the status bar's sentence of what a tool waits for at the foot of the window whose view the tool works
    /// in, where the user works with it; the others show nothing.
    void showPrompt(const StatusLine& status);
};

QuickViews& quickViews();

} // namespace Host
