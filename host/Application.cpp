#include "Application.h"

#include "Alignment.h"
#include "Commands.h"
#include "JobBar.h"
#include "Preferences.h"
#include "QtGlue.h"
#include "SaveFileDialog.h"
#include "base/Locks.h"
#include "base/Log.h"
#include "base/Threads.h"
#include "export/ExportFormats.h"
#include "model/Exception.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/Timer.h"
#include "view3d/Library.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/dialogs/Dialogs.h"
#include "window/PopupMenu.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

#include <future>

namespace Host {

using namespace Kw_1_1;
using UiQueue = Yx::DelayedAppInterfaceOperations;

namespace {

/// Asks for the file of an export of the kind, offering its formats. The name's own extension decides the format
/// where it names one; a name without one is given the chosen type's; any other name is refused while the dialog stays
/// open, as is a file that the program cannot write. 0 when the user chose a file.
int askForExportFile(Yx::ExportKind kind, String& path, String& formatId, const Application& application)
{
    const auto formats = Yx::exportFormats(kind);
    QStringList filters;
    for (const Yx::ExportFormat* format : formats)
        filters << QString::fromStdString(format->filter());
    // The name's own extension, or else the type chosen, decides the format; a file that the program cannot write is
    // refused before the dialog asks whether to replace it.
    const Yx::ExportFormat* format = nullptr;
    const auto judge = [&](const Path& chosen, const QString& type) -> WriteTarget {
        const qsizetype typeAt = filters.indexOf(type);
        if (typeAt < 0)
            return {chosen, "Choose a type of file to export to."};
        const auto target = Yx::exportTargetOf(chosen, kind, *formats[size_t(typeAt)]);
        format = target.format;
        return {target.file, target.format ? application.whyNotWritable(target.file) : target.refusal};
    };
    SaveFileDialog dialog(QApplication::activeWindow(), "Export", {}, {}, judge);
    dialog.setNameFilters(filters);
    // The dialog gives a name without an extension the chosen type's before the name is judged.
    const auto suffixOf = [&](qsizetype chosen) {
        return QString::fromStdString(formats[size_t(chosen)]->extensions.front().substr(1));
    };
    dialog.setDefaultSuffix(suffixOf(0));
    QObject::connect(&dialog, &QFileDialog::filterSelected, [&](const QString& filter) {
        if (const qsizetype chosen = filters.indexOf(filter); chosen >= 0)
            dialog.setDefaultSuffix(suffixOf(chosen));
    });
    dialog.exec();
    if (!dialog.target() || !format)
        return 1;
    path = String::fromPath(*dialog.target());
    formatId = format->id;
    return 0;
}

/// Runs `ask` on the main thread, which alone may show a dialog, and waits for its answer. The main thread must not be
/// waiting for the caller meanwhile: a job asks so, while the window goes on.
int askOnMainThread(const std::function<int()>& ask)
{
    if (MainThreadIdContainer::isMainThread())
        return ask();
    std::promise<int> answer;
    post(QApplication::instance(), [&] { answer.set_value(ask()); });
    const BlockingWait waiting;
    return answer.get_future().get();
}

} // namespace

class Application::Interface : public Yx::AppInterface {
public:
    explicit Interface(Application& application) : m_application(application) {}

    void init(CreateType type, const AttrContainer* source) override
    {
        AppInterface::init(type, source);
        // Identification shows each fit's properties, and saves the markings of scans with a file by itself.
        set(AutoSaveMarkings, true);
    }

    void reportException(const Yx::Exception& exception) override
    {
        const String text = exception.what();
        informUser(text.view().ends_with('.') ? text : text + ".");
    }

    void informUser(const String& text) override { m_application.showMessage(text); }
    void beep() override { m_application.post(QApplication::beep); }
    bool hasMessageSink() const override { return true; }
    void sendMessage(const String& topic, const std::vector<uint8_t>& payload, const String&) override
    {
        const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
        log(LogLevel::Debug, topic + ": " + String(text));
        PointAlignment::the().receive(topic, text);
    }
    String getHtmlBaseLocation() const override { return libraryPageFolder(); }
    /// Its panoramas have depth.
    String getApplicationName() const override { return "Lattice Studio"; }
    void processMessages() override
    {
        // Input may interrupt a flight, but not a wait in the middle of some other operation.
        const bool flying = Yx3d::CameraAnimation::isRunningAnimation();
        QApplication::processEvents(flying ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }

    void showProgress(const String& task, double fraction) override
    {
        if (JobBar* jobs = m_application.jobs)
            jobs->report(task, fraction);
    }

    bool isCancelRequested() const override
    {
        const JobBar* jobs = m_application.jobs;
        return jobs && jobs->isCancelled();
    }

    void showStatusText(const String& text) override
    {
        m_application.post(
            [this, text, teller = StatusLine::currentTool()] { m_application.status.show(text, teller); });
    }

    void showStatusTextOf(const Yx::BaseViewer& teller, const String& text) override
    {
        m_application.post([this, text, tool = StatusLine::toolOf(teller)] { m_application.status.show(text, tool); });
    }

    void eventHandlerChanged(Yx::BaseViewer&) override { m_application.status.toolChanged(); }

    void viewSettingsChanged() override
    {
        m_application.post([this] { m_application.onViewSettingsChanged(); });
    }

    bool askUser(const String& question) override
    {
        // Another thread could hold a lock that the main thread is waiting for.
        return MainThreadIdContainer::isMainThread() &&
               QMessageBox::question(QApplication::activeWindow(), "Yx3d", toQt(question)) == QMessageBox::Yes;
    }

    int getObjectExportTarget(String& path, String& formatId) override
    {
        const int answer = MainThreadIdContainer::isMainThread()
                               ? askForExportFile(Yx::ExportKind::Objects, path, formatId, m_application)
                               : 1;
        m_application.lastObjectExport = answer == 0 ? path : String();
        return answer;
    }
    int getPointExportTarget(String& path, String& formatId, const Yx::PointExportOptions&) override
    {
        return askOnMainThread([&] { return askForExportFile(Yx::ExportKind::Scans, path, formatId, m_application); });
    }
    void exportDone(const String& path) override
    {
        m_application.post([this, path] { m_application.onExported(path); });
    }

private:
    Application& m_application;
};

/// A library's context menu, as a menu of the host's.
static std::optional<unsigned> showPopupMenu(const Yx::PopupMenu& menu, Vec2i screen)
{
    QMenu popup(toQt(menu.getTitle()));
    for (const auto& [id, text] : menu.getItems())
        popup.addAction(toQt(text))->setData(id);
    const QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
    return chosen ? std::optional(chosen->data().toUInt()) : std::nullopt;
}

Application::Application()
{
    const QScreen& screen = *QApplication::primaryScreen();
    const double scale = screen.devicePixelRatio();
    m_screenSize = Vec2i(SVec2d<double>(screen.size().width(), screen.size().height()) * scale);
    m_dpi = Vec2i(SVec2d<double>(screen.logicalDotsPerInchX(), screen.logicalDotsPerInchY()) * scale);

    m_nextTimer.setSingleShot(true);
    m_nextTimer.setTimerType(Qt::PreciseTimer);
    m_nextTimer.callOnTimeout([this] { serveQueue(); });
    UiQueue::setWakeUp([this] {
        if (!m_wakeUpPosted.exchange(true))
            post([this] { serveQueue(); });
    });

    Yx::Models::the()->setAppInterface(make<Interface>(*this));
    preferences.load(*Yx::theApp());
    Yx::PopupMenu::setPresenter(showPopupMenu);
    Yx3d::attach();
    Yx3d::attachDialogs();
}

Application::~Application()
{
    Yx3d::detach();
    Yx::PopupMenu::setPresenter(nullptr);
    UiQueue::setWakeUp(nullptr);
    Yx::Models::the()->setAppInterface(make<Yx::AppInterface>());
}

void Application::post(std::function<void()> function)
{
    Host::post(&m_nextTimer, std::move(function));
}

void Application::serveQueue()
{
    m_wakeUpPosted = false;
    UiQueue::processPending();
    if (const auto seconds = Yx::Timer::secondsUntilNext())
        m_nextTimer.start(int(std::ceil(*seconds * 1000)));
}

void Application::showMessage(const String& text)
{
    post([text] {
        auto* box =
            new QMessageBox(QMessageBox::Warning, "Yx3d", toQt(text), QMessageBox::Ok, QApplication::activeWindow());
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

void Application::moveCursor(Vec2i screen)
{
    QCursor::setPos((QPointF(screen.x, screen.y) / QApplication::primaryScreen()->devicePixelRatio()).toPoint());
}

} // namespace Host
