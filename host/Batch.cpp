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
        std::cerr << "yx3d-host: " + text.utf8() + "\n";
    }

    void reportException(const Yx::Exception& exception) override
    {
        // Severe ones end the run, and are shown then.
        if (!isSevere(exception.getCode()))
            informUser(exception.what());
    }

private:
    std::mutex m_lock;
    String m_shown;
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
    if (const auto unseen = options.look ? describeSceneOutOfSight(*view) : std::nullopt)
        Yx::theApp()->informUser(*unseen);
    selectObjects(options.selections);
    for (const String& id : options.commands) {
        view->waitUntilRefined();
        runCommand(id);
    }
    if (!options.screenshot)
        return;

    // The finished frame has the compass and the overlays too, as a window would.
    const bool refined = view->waitUntilRefined(std::chrono::hours(1));
    const Yx::Frame frame = surface->getFrame();
    throwSevereException(document);
    if (!refined || frame.pixels.empty())
        throw std::runtime_error("The view could not be drawn.");
    savePicture(*pictureOf(frame), *options.screenshot);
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
    const Yx::OnScopeExit clearProgress([] { Yx::theApp()->showProgress({}, 1); });
    document.open(options.files, [](const String& task, double fraction) {
        Yx::theApp()->showProgress(task, fraction);
        return true;
    });
    throwSevereException(document);
    if (options.screenshot || !options.commands.empty())
        showAndPhotograph(document, options);
    else
        selectObjects(options.selections);
    if (options.save)
        document.save(*options.save);
}

} // namespace Host
