#include "Batch.h"

#include "Commands.h"
#include "Document.h"
#include "base/OnScopeExit.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/Library.h"
#include "window/OffscreenSurface.h"

#include <cstring>
#include <iostream>
#include <unistd.h>

namespace Host {
namespace {

/// Writes over one line of standard error, if that is a terminal.
class ProgressLine {
public:
    ~ProgressLine() { show(""); }

    bool report(const String& task, double fraction)
    {
        show(task + String::printf("... %d%%", int(fraction * 100)));
        return true;
    }

private:
    void show(const String& text)
    {
        if (isatty(STDERR_FILENO) && std::exchange(m_shown, text) != text)
            std::cerr << "\r\033[K" << text << std::flush;
    }

    String m_shown;
};

class BatchApplication : public Yx::AppInterface {
public:
    void informUser(const String& text) override { std::cerr << "yx3d-host: " + text.utf8() + "\n"; }
    void reportException(const Yx::Exception& exception) override
    {
        // Severe ones end the run, and are shown then.
        if (!isSevere(exception.getCode()))
            informUser(exception.what());
    }
};

/// Fails before the long work, not after it.
void checkWritable(const Path& file)
{
    const Path folder = std::filesystem::absolute(file).parent_path();
    const int error = std::filesystem::is_directory(file) ? EISDIR : access(folder.c_str(), W_OK) == 0 ? 0 : errno;
    if (error)
        throw std::runtime_error(file.string() + " cannot be written: " + std::strerror(error) + ".");
}

void throwSevereException(const Document& document)
{
    for (const Yx::Exception& exception : document.model().root()->getExceptions()) {
        if (isSevere(exception.getCode()))
            throw exception;
    }
}

void showAndPhotograph(const Document& document, const Options& options)
{
    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(options.size.value_or(DefaultViewSize)));
    const Yx::OnScopeExit close([&] { view->destroyWindow(); });
    aimCamera(*view, options.look);
    for (const String& id : options.commands) {
        view->waitUntilRefined();
        runCommand(id);
    }
    if (!options.screenshot)
        return;

    const auto picture = view->takePicture();
    throwSevereException(document);
    if (!picture)
        throw std::runtime_error("The view could not be drawn.");
    savePicture(*picture, *options.screenshot);
}

} // namespace

void runBatch(const Options& options)
{
    for (const auto& output : {options.screenshot, options.save}) {
        if (output)
            checkWritable(*output);
    }

    Yx::Models::the()->setAppInterface(make<BatchApplication>());
    Yx3d::attach();
    const Yx::OnScopeExit detach(Yx3d::detach);

    Document document(options.legacyOctree);
    document.model().makeCurrent();
    {
        ProgressLine line;
        document.open(options.files, std::bind_front(&ProgressLine::report, &line));
    }
    throwSevereException(document);
    if (options.screenshot || !options.commands.empty())
        showAndPhotograph(document, options);
    if (options.save)
        document.save(*options.save);
}

} // namespace Host
