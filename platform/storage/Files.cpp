#include "storage/Files.h"

#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "base/Uuid.h"

#include <cstring>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Yx {
namespace {

thread_local std::string t_writeFailure;

bool writeAll(int descriptor, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written > 0)
            bytes = bytes.subspan(size_t(written));
        else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

/// Makes a rename in the folder survive a power cut.
void syncFolder(const fs::path& folder)
{
    if (const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

Result cannotWrite(const fs::path& file, const std::string& reason = std::system_category().message(errno))
{
    log(LogLevel::Error, "Cannot write " + file.string() + ": " + reason);
    t_writeFailure = reason;
    return Result::CannotWrite;
}

} // namespace

std::optional<std::string> readFile(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error)
        return {};
    std::string bytes(size, '\0');
    if (!std::ifstream(file, std::ios::binary).read(bytes.data(), std::streamsize(size)))
        return {};
    return bytes;
}

Result replaceFile(const fs::path& file, std::span<const std::byte> contents)
{
    t_writeFailure.clear();
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(file, error), error);
    if (error)
        return cannotWrite(file, error.message());

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return cannotWrite(file, "not a regular file");
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return cannotWrite(file);

    const fs::path temporary = target.parent_path() / ("." + Uuid::generate().toString().utf8() + ".tmp");
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    if (descriptor < 0)
        return cannotWrite(file);
    const OnScopeExit cleanUp([&] {
        ::close(descriptor);
        ::unlink(temporary.c_str());
    });

    if (exists)
        ::fchmod(descriptor, old.st_mode & ACCESSPERMS);
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0)
        return cannotWrite(file);
    syncFolder(target.parent_path());
    return Result::Ok;
}

std::string takeWriteFailure()
{
    return std::exchange(t_writeFailure, {});
}

} // namespace Yx
