#include "QtRuntime.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Yx {
namespace {

/// Where Qt itself looks when the session gives no runtime folder; empty without a folder for temporary files.
std::filesystem::path fallbackFolder()
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    const passwd* user = getpwuid(geteuid());
    return temporary / ("runtime-" + (user ? std::string(user->pw_name) : std::to_string(geteuid())));
}

/// A folder, not a link to one, that only this user may enter.
bool isPrivateFolder(const std::filesystem::path& folder)
{
    constexpr mode_t OwnerOnly = S_IRWXU;
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) == OwnerOnly;
}

} // namespace

void prepareQtRuntime()
{
    if (const char* named = std::getenv("XDG_RUNTIME_DIR"); named && *named)
        return;
    const std::filesystem::path folder = fallbackFolder();
    if (folder.empty())
        return;
    // mkdir leaves a folder that is already there as it is, which the test below then judges.
    mkdir(folder.c_str(), S_IRWXU);
    if (isPrivateFolder(folder))
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace Yx
