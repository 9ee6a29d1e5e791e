#include "storage/Files.h"

#include "base/Log.h"
#include "base/OnScopeExit.h"

#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <utility>

#include <csignal>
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

/// Lets one thread of the process at a time write a file, so that the name of the temporary file is its own.
class WritingClaim {
public:
    explicit WritingClaim(fs::path target) : m_target(std::move(target))
    {
        std::unique_lock lock(mutex());
        released().wait(lock, [&] { return !claimed().contains(m_target); });
        claimed().insert(m_target);
    }
    WritingClaim(const WritingClaim&) = delete;
    ~WritingClaim()
    {
        {
            const std::scoped_lock lock(mutex());
            claimed().erase(m_target);
        }
        released().notify_all();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex claims;
        return claims;
    }
    static std::condition_variable& released()
    {
        static std::condition_variable condition;
        return condition;
    }
    static std::set<fs::path>& claimed()
    {
        static std::set<fs::path> targets;
        return targets;
    }

    const fs::path m_target;
};

/// ".NAME.PID.tmp" beside the target.
fs::path temporaryOf(const fs::path& target, pid_t process)
{
    return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(process) + ".tmp");
}

/// The process that wrote `name` as a temporary file of `target`, or 0 for another name.
pid_t writerOf(std::string_view name, const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".";
    constexpr std::string_view Suffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(Suffix))
        return 0;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - Suffix.size());
    pid_t process = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
    const bool isNumber = !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
    return isNumber && process > 0 ? process : 0;
}

/// Removes what saves of `target` left behind when their processes were killed. A process that may still live keeps
/// its file; this process has none while it holds the claim.
void removeAbandonedTemporaries(const fs::path& target)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const pid_t writer = writerOf(entry.path().filename().string(), target);
        const bool isGone = writer == ::getpid() || (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH);
        if (isGone)
            ::unlink(entry.path().c_str());
    }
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

    const WritingClaim claim(target);
    removeAbandonedTemporaries(target);
    const fs::path temporary = temporaryOf(target, ::getpid());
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
