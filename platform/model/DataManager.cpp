/*
 * Runs imports with handlers that are registered as prototypes. importFile takes a fresh duplicate
 * of the first one that supports the file, lets it ask for consent, load outside the tree and add
 * the result, then gathers the files that were read. A thread-local pointer names the handler that
 * is loading, so nested readers can report their files without being passed it. The manager's
 * mutex guards just the list of handlers and is not held while an import runs.
 */
#include "model/DataManager.h"

#include "base/OnScopeExit.h"

#include "model/ModelOrigin.h"
#include "model/Models.h"
#include "storage/Files.h"

namespace Yx {
namespace {

/// The handler whose `load` runs on this thread.
thread_local DataHandler* t_loading = nullptr;

} // namespace

DataHandler::DataHandler(String name, std::vector<String> extensions)
    : m_name(std::move(name)), m_extensions(std::move(extensions))
{}

bool DataHandler::hasExtension(const String& file, const String& extension)
{
    // The added dot keeps "xyz" from matching "scan.axyz". Only the file name is lowered, so an
    // extension in upper case would match nothing.
    return file.toLower().endsWith("." + extension);
}

bool DataHandler::isSupported(const String& file) const
{
    return std::ranges::any_of(m_extensions, [&](const String& extension) { return hasExtension(file, extension); });
}

Result DataHandler::fail(Result code, String reason)
{
    m_failure = std::move(reason);
    return code;
}

bool DataHandler::addObjectToFolder(Transform& folder, Object& object, const String& file)
{
    if (const std::optional<Mat4d<double>> toGlobal = object.getDTrafoOut()) {
        if (RootObject* root = folder.findRoot())
            proposeOrigin(*root, originNear(toGlobal->getTranslation()));
        // Matrices apply from left to right: object to global, then global to folder. With the
        // folder moved by (10, 0, 0), an object at global (12, 0, 0) gets (2, 0, 0), and the
        // folder's own move brings it back.
        object.setDTrafoOut(*toGlobal * folder.calcTrafoTo(nullptr).inverted());
    }
    object.addAttribute("SourceFile", make<Attr<String>>(file));
    return folder.addChild(&object);
}

void DataHandler::noteRead(const std::filesystem::path& file, SourceFile::Role role)
{
    if (!t_loading || file.empty())
        return;
    auto& read = t_loading->m_filesRead;
    // A file reported again keeps the role it was first given.
    if (std::ranges::none_of(read, [&](const SourceFile& source) { return source.file == file; }))
        read.push_back({file, role});
}

DataManager& DataManager::the()
{
    // Allocated and not destroyed, so handlers can still unregister while static objects are being
    // torn down.
    static auto& manager = *new DataManager;
    return manager;
}

void DataManager::registerHandler(SmartPtr<DataHandler> handler)
{
    const std::scoped_lock lock(m_mutex);
    m_handlers.push_back(std::move(handler));
}

void DataManager::unregisterHandler(const DataHandler* handler)
{
    const std::scoped_lock lock(m_mutex);
    std::erase(m_handlers, handler);
}

std::vector<String> DataManager::extensions() const
{
    const std::scoped_lock lock(m_mutex);
    std::vector<String> all;
    for (const auto& handler : m_handlers)
        all.insert(all.end(), handler->getExtensions().begin(), handler->getExtensions().end());
    return all;
}

SmartPtr<DataHandler> DataManager::newHandlerFor(const String& file) const
{
    const std::scoped_lock lock(m_mutex);
    const auto entry =
        std::ranges::find_if(m_handlers, [&](const auto& handler) { return handler->isSupported(file); });
    // The duplicate keeps its own failure text and file list, so imports on different threads do
    // not mix them.
    return entry == m_handlers.end() ? nullptr : (*entry)->duplicate();
}

DataManager::Import DataManager::importFile(const std::filesystem::path& file) const
{
    const String name = String::fromPath(file);
    const auto failed = [&](Result code, const String& reason = {}) {
        return Import{.result = code,
                      .failure = String(cannotBeRead(file, (reason.isEmpty() ? describe(code) : reason).utf8()))};
    };

    const auto root = Models::theRoot();
    if (!root)
        return failed(Result::Missing, "no model is open");
    const auto handler = newHandlerFor(name);
    if (!handler)
        return failed(Result::CannotOpen, "its format is not known");

    // A result that is neither Ok nor severe, such as a cancellation, is passed on without a
    // failure text.
    if (const Result consent = handler->preLoad(name); consent != Result::Ok)
        return isSevere(consent) ? failed(consent) : Import{consent};
    Import import;
    {
        // The previous handler is put back even when load throws, which also lets one load run
        // another import inside it. The block ends before addToTree, so files read from there on
        // are not credited to this handler.
        const OnScopeExit restore([outer = std::exchange(t_loading, handler.get())] { t_loading = outer; });
        import.result = handler->load(name);
    }
    if (isSevere(import.result))
        return failed(import.result, handler->getFailure());
    // Stricter than after load: a mere warning from load lets the import go on, but here anything
    // except Ok is reported as a failure.
    if (const Result added = handler->addToTree(*root, import.object); added != Result::Ok)
        return failed(added);
    handler->postAddToTree();
    import.filesRead.push_back({file, SourceFile::Role::Imported});
    std::ranges::copy(handler->getFilesRead(), std::back_inserter(import.filesRead));
    return import;
}

} // namespace Yx
