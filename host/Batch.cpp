#include "Batch.h"

#include "Commands.h"
#include "Document.h"
#include "Preferences.h"
#include "Telling.h"
#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "storage/Files.h"
#include "view3d/Library.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/scene/_3Root.h"
#include "window/OffscreenSurface.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace Host {
namespace {

class BatchApplication : public Yx::AppInterface {
public:
    /// Writes over one line of standard error, if that is a terminal, and clears it at the end.
    void showProgress(const String& task, double fraction) override
    {
        const String text = fraction < 1 ? task + String::printf("... %d%%", int(fraction * 100)) : String();
        const std::scoped_lock lock(m_lock);
        if (isatty(STDERR_FILENO) && std::exchange(m_shown, text) != text)
            std::cerr << "\r\033[K" << text << std::flush;
    }

    void informUser(const String& text) override
    {
        showProgress({}, 1);
        std::cerr << messageLine(text.readable().utf8()) + "\n";
        ++m_told;
    }
    /// How many lines the user has been told.
    size_t toldCount() const { return m_told; }

    bool hasMessageSink() const override { return true; }
    void sendMessage(const String& topic, const std::vector<uint8_t>& payload, const String&) override
    {
        log(LogLevel::Debug,
            topic + ": " + String(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size())));
    }
    String getHtmlBaseLocation() const override { return libraryPageFolder(); }

    void reportException(const Yx::Exception& exception) override
    {
        // Severe ones end the run, and are shown then; a warning stops nothing, so it is shown now.
        if (!isSevere(exception.getCode()) || exception.getDisplayStyle() == Yx::DisplayStyle::Warning)
            informUser(exception.what());
    }

    /// The file of the next export; the format comes from its extension.
    void setExportTarget(const Path& file, bool scans)
    {
        m_target = String::fromPath(file);
        m_format = exportFormatOf(file, scans);
        m_asked = false;
    }
    bool wasAsked() const { return m_asked; }

    int getObjectExportTarget(String& path, String& formatId) override { return answer(path, formatId); }
    int getPointExportTarget(String& path, String& formatId, const Yx::PointExportOptions&) override
    {
        return answer(path, formatId);
    }
    void exportDone(const String& path) override { std::cout << "Exported " << path.utf8() << '\n'; }

private:
    int answer(String& path, String& formatId)
    {
        m_asked = true;
        path = m_target, formatId = m_format;
        return 0;
    }

    std::mutex m_lock;
    String m_shown;
    String m_target, m_format;
    std::atomic<bool> m_asked = false;
    std::atomic<size_t> m_told = 0;
};

/// Runs `write`, which asks for the target of the export of scans or objects, and tells of it. `shown` names what
/// the export takes from, as in "The view shows". Throws when nothing was written.
void exportTo(const Path& file, bool scans, const std::string& shown, const std::function<bool()>& write)
{
    auto& app = static_cast<BatchApplication&>(*Yx::theApp());
    app.setExportTarget(file, scans);
    const size_t told = app.toldCount();
    const bool written = write();
    // The library has said why, on a line of its own, also where it asked for no file.
    if (!written && app.toldCount() > told)
        throw AlreadyTold();
    if (!app.wasAsked())
        throw std::runtime_error(shown + (scans ? " no scans to export." : " no objects to export."));
    if (!written)
        throw std::runtime_error(file.string() + " was not written.");
    // The library tells of scans itself.
    if (!scans)
        app.exportDone(String::fromPath(file));
}

/// Writes what the view shows, as its camera sees it.
void exportFromView(Yx3d::ModelView& view, const Path& file, bool scans)
{
    exportTo(file, scans, "The view shows", [&] {
        return scans ? Yx3d::_3ExportHelper::exportPoints(&view.scene())
                     : Yx3d::_3ExportHelper::exportObjects(&view.scene());
    });
}

/// Writes what a view of all of the model shows, without a view, and so without GL.
void exportFromModel(const Path& file, bool scans)
{
    exportTo(file, scans, "The model has", [&] {
        return scans ? Yx3d::_3ExportHelper::exportModelScans() : Yx3d::_3ExportHelper::exportModelObjects();
    });
}

/// Why `file` cannot be written, as the writers would say it; empty if it can be.
std::string whyNotWritable(const Path& file)
{
    namespace fs = std::filesystem;
    // Writers replace a regular file only, and write where a link leads.
    const std::optional<Path> target = Yx::followLinks(file);
    if (!target)
        return std::strerror(ELOOP);
    std::error_code ignored;
    const fs::file_type type = fs::status(*target, ignored).type();
    // In the readers' words: "it is a folder", "it is a pipe".
    if (type != fs::file_type::regular && type != fs::file_type::not_found)
        return "it " + Yx::whyNoRegularFile(*target);
    const Path folder = fs::absolute(*target).parent_path();
    return access(folder.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
}

/// Fails before the long work, not after it.
void checkWritable(const Path& file)
{
    if (const std::string reason = whyNotWritable(file); !reason.empty())
        throw std::runtime_error(Yx::cannotBeWritten(file, reason));
}

/// Ends the run for what the model met that keeps a writer from writing what was asked. A warning, whatever its code,
/// has been told already and stops nothing, as in the window.
void throwSevereException(const Document& document)
{
    for (const Yx::Exception& exception : document.model().root()->getExceptions()) {
        if (isSevere(exception.getCode()) && exception.getDisplayStyle() != Yx::DisplayStyle::Warning)
            throw exception;
    }
}

/// What `step` returns, or the sentence that memory ran out, which ends the run: "There is not enough memory to
/// `task`."
auto orForWantOfMemory(const auto& step, const std::string& task)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("There is not enough memory to " + task + ".");
    }
}

SmartPtr<Yx::Image> pictureOf(const Yx::Frame& frame)
{
    const auto [width, height] = frame.size;
    const auto picture = make<Yx::Image>(width, height, Yx::ImageFormat::Color);
    for (int y = 0; y < height; ++y)
        std::copy_n(&frame.pixels[size_t(y) * width], width, picture->row(height - 1 - y).begin());
    return picture;
}

void showAndPhotograph(const Document& document, const Options& options)
{
    const auto surface = make<Yx::OffscreenSurface>(options.size.value_or(DefaultViewSize));
    const auto view = Yx3d::ModelView::open(surface);
    const Yx::OnScopeExit close([&] { view->destroyWindow(); });
    aimCamera(*view, options.look);
    Preferences::applyTo(*view);
    if (const auto unseen = options.look ? describeSceneOutOfSight(*view) : std::nullopt)
        Yx::theApp()->informUser(*unseen);
    selectObjects(options.selections);
    for (const String& id : options.commands) {
        view->waitUntilRefined();
        runCommand(id);
    }
    if (options.exportObjects || options.exportScans) {
        view->waitUntilRefined();
        Yx::SyncAll();
    }
    if (options.exportObjects)
        exportFromView(*view, *options.exportObjects, false);
    if (options.exportScans)
        exportFromView(*view, *options.exportScans, true);
    if (!options.screenshot)
        return;

    // The finished frame has the compass and the overlays too, as a window would.
    const bool refined = view->waitUntilRefined(std::chrono::hours(1));
    const Yx::Frame frame = orForWantOfMemory([&] { return surface->getFrame(); }, "draw the view");
    throwSevereException(document);
    if (!refined || frame.pixels.empty()) {
        throw std::runtime_error(view->ranOutOfMemory() ? "There is not enough memory to draw the view."
                                                        : "The view could not be drawn.");
    }
    const Path& file = *options.screenshot;
    orForWantOfMemory([&] { savePicture(*pictureOf(frame), file); }, "write " + file.string());
}

void exportAll(const Options& options)
{
    if (options.exportObjects || options.exportScans)
        Yx::SyncAll();
    if (options.exportObjects)
        exportFromModel(*options.exportObjects, false);
    if (options.exportScans)
        exportFromModel(*options.exportScans, true);
}

} // namespace

void runBatch(const Options& options)
{
    for (const auto& output : {options.screenshot, options.save, options.exportObjects, options.exportScans}) {
        if (output)
            checkWritable(*output);
    }

    Yx::Models::the()->setAppInterface(make<BatchApplication>());
    Preferences().load(*Yx::theApp());
    // Nobody is there to answer a dialog.
    const Yx::DlgBaseBlock noDialogs;
    const bool exports = options.exportObjects || options.exportScans;
    // An export takes what the camera sees, which is all of the model unless it is aimed.
    const bool showsView = options.screenshot || !options.commands.empty() || (exports && options.look);
    Yx3d::attach(showsView ? Yx3d::Use::Views : Yx3d::Use::FilesOnly);
    const Yx::OnScopeExit detach(Yx3d::detach);

    Document document(options.legacyOctree);
    document.model().makeCurrent();
    const Yx::OnScopeExit clearProgress([] { Yx::theApp()->showProgress({}, 1); });
    document.open(options.files, [](const String& task, double fraction) {
        Yx::theApp()->showProgress(task, fraction);
        return true;
    });
    // What is written would lack what was asked for.
    if (const std::vector<std::string> refusals = document.takeRefusals(); !refusals.empty())
        throw std::runtime_error(inOneLine(refusals));
    throwSevereException(document);
    // Before the long work, and before any of them writes.
    for (const auto& output : {options.screenshot, options.save, options.exportObjects, options.exportScans}) {
        if (output)
            document.checkWritable(*output);
    }
    if (showsView) {
        showAndPhotograph(document, options);
    } else {
        selectObjects(options.selections);
        exportAll(options);
    }
    if (options.save)
        document.save(*options.save);
}

} // namespace Host
