/*
 * Resolves relative names against a folder that each thread keeps for itself, and makes and
 * removes temporary files. Setting the folder, the scope class and the resolving functions share
 * one thread-local path, so the process's own working folder is never changed. Failures come back
 * as false or an empty result.
 */
#include "storage/Paths.h"

#include <unistd.h>

#include <cstdlib>

namespace Yx {
namespace {

// Empty until the thread sets a folder; the process's working folder counts until then.
thread_local std::filesystem::path currentFolder;

/// Characters that a name of a temporary file had better not contain.
std::string cleanedBase(const String& base)
{
    std::string name = base.utf8();
    for (char& c : name) {
        // Without the cast, the bytes of non-ASCII UTF-8 would be negative where char is signed,
        // and be replaced too.
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    return name.empty() ? "file" : name;
}

} // namespace

std::filesystem::path getCurrentDirectoryPath()
{
    if (!currentFolder.empty())
        return currentFolder;
    std::error_code error;
    return std::filesystem::current_path(error);
}

bool setCurrentDirectoryPath(const std::filesystem::path& folder)
{
    std::error_code error;
    // A relative folder builds on the thread's current one: "b" set while in "/a" gives "/a/b".
    const auto absolute = std::filesystem::absolute(resolvePath(folder), error);
    if (error || !std::filesystem::is_directory(absolute, error))
        return false;
    currentFolder = absolute.lexically_normal();
    return true;
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::filesystem::path& folder) : m_previous(currentFolder)
{
    // A folder that is refused leaves the current one in force, and the destructor then restores
    // the same value.
    setCurrentDirectoryPath(folder);
}

CurrentDirectoryScope::~CurrentDirectoryScope()
{
    currentFolder = m_previous;
}

std::filesystem::path resolvePath(const std::filesystem::path& path)
{
    return path.is_absolute() || path.empty() ? path : getCurrentDirectoryPath() / path;
}

String getShortPathName(const String& path)
{
    if (path.isEmpty())
        return {};
    std::error_code error;
    const auto absolute = std::filesystem::absolute(resolvePath(path.path()), error);
    if (error || !std::filesystem::exists(absolute, error))
        return {};
    return String::fromPath(absolute.lexically_normal());
}

std::filesystem::path getTempFileName(const String& base, const String& extension)
{
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    const std::string suffix = extension.utf8();
    std::string name = (folder / (cleanedBase(base) + "-XXXXXX")).string() + suffix;
    // mkstemps needs the six X directly before the suffix, whose length it is told, and writes the
    // chosen letters into `name` itself.
    const int descriptor = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (descriptor < 0)
        return {};
    close(descriptor);
    return name;
}

TemporaryFile::~TemporaryFile()
{
    // With an error code the removal does not throw, which a destructor must not do.
    std::error_code error;
    if (!m_file.empty())
        std::filesystem::remove(m_file, error);
}

} // namespace Yx
