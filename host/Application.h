#pragma once

#include "Preferences.h"
#include "StatusLine.h"
#include "model/AppInterface.h"
#include "window/Desktop.h"

#include <QTimer>

#include <optional>

namespace Host {

class JobBar;

/// Joins the library to Qt's event loop: its queue and timers, its messages to the user, and the desktop.
/// One exists, on the main thread, for as long as the library is attached.
class Application : private Yx::Desktop {
public:
    Application();
    ~Application() override;

    /// A message box that does not wait for its answer. Any thread.
    void showMessage(const Kw_1_1::String& text) override;

    /// Called on the main thread when a view's settings have changed.
    std::function<void()> onViewSettingsChanged = [] {};
    /// Called on the main thread when a file has been exported.
    std::function<void(const Kw_1_1::String&)> onExported = [](const Kw_1_1::String&) {};
    /// Why the program cannot write a file, in a sentence for the user; empty where it can. Asked of each export's
    /// file before it is written. Main thread.
    std::function<std::string(const std::filesystem::path&)> whyNotWritable = [](const std::filesystem::path&) {
        return std::string();
    };
    /// What the tools say in the status bar, the library's and the host's. Main thread.
    StatusLine status;
    /// The file that the user chose for the last export of objects; empty after a cancellation, and none where the
    /// user was not asked, since the view showed nothing to export. Main thread.
    std::optional<Kw_1_1::String> lastObjectExport;
    /// How the user likes the views to draw, read from the settings file as the application starts. Main thread.
    Preferences preferences;
    /// Where the progress that the library reports goes.
    std::atomic<JobBar*> jobs = nullptr;

private:
    class Interface;

    Kw_1_1::Vec2i getScreenSize() const override { return m_screenSize; }
    Kw_1_1::Vec2i getDpi() const override { return m_dpi; }
    void moveCursor(Kw_1_1::Vec2i screen) override;

    void post(std::function<void()> function);
    void serveQueue();

    QTimer m_nextTimer;
    std::atomic<bool> m_wakeUpPosted = false;
    Kw_1_1::Vec2i m_screenSize, m_dpi;
    Installed m_installed{*this};
};

} // namespace Host
