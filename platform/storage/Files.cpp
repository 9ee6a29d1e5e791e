#include "storage/Files.h"

#include "base/Log.h"

#include <algorithm>
#include <charconv>
#include <climits>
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

/// The longest name that the folder takes.
size_t longestNameIn(const fs::path& folder)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : NAME_MAX;
}

/// ".NAME." that starts the name of a temporary file of `target`. Where the whole name would not fit beside the
/// process and ".tmp", NAME is cut, and a hash of the whole name keeps the temporary files of different targets apart.
std::string temporaryStem(const fs::path& target)
{
    constexpr size_t ProcessDigits = 10, Suffix = 4;
    const std::string name = target.filename().string();
    const size_t room = longestNameIn(target.parent_path()) - ProcessDigits - Suffix - 2;
    if (name.size() <= room)
        return "." + name + ".";
    uint64_t hash = 0xcbf29ce484222325;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    size_t kept = room - 1 - 16;
    // A character cut in two would not read as one.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return "." + name.substr(0, kept) + "~" + digits + ".";
}

/// ".NAME.PID.tmp" beside the target.
fs::path temporaryOf(const fs::path& target, pid_t process)
{
    return target.parent_path() / (temporaryStem(target) + std::to_string(process) + ".tmp");
}

/// The process that wrote `name` as a temporary file of `target`, or 0 for another name.
pid_t writerOf(std::string_view name, const std::string& stem)
{
    constexpr std::string_view Suffix = ".tmp";
    if (!name.starts_with(stem) || !name.ends_with(Suffix) || name.size() < stem.size() + Suffix.size())
        return 0;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - Suffix.size());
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
    const std::string stem = temporaryStem(target);
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const pid_t writer = writerOf(entry.path().filename().string(), stem);
        const bool isGone = writer == ::getpid() || (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH);
        if (isGone)
            ::unlink(entry.path().c_str());
    }
}

} // namespace

std::string notAFileOf(std::string_view kind)
{
    const bool vowel = !kind.empty() && std::string_view("AEIOU").find(kind.front()) != std::string_view::npos;
    return std::string("it is not ") + (vowel ? "an " : "a ") + std::string(kind) + " file";
}

std::string quotedWord(std::string_view word)
{
    // Enough to find the word in the file; a line of garbage would not fit on the screen.
    constexpr size_t Longest = 40;
    return "\"" + std::string(word.substr(0, Longest)) + (word.size() > Longest ? "...\"" : "\"");
}

std::string notANumber(std::string_view word)
{
    return quotedWord(word) + " is not a number";
}

namespace {

/// A reason as it follows a colon: without a closing full stop, going on in lower case.
std::string asClause(std::string_view reason)
{
    std::string clause = goingOnAfterColon(reason);
    while (clause.ends_with('.'))
        clause.pop_back();
    return clause;
}

} // namespace

std::string cannotBeRead(const fs::path& file, std::string_view reason)
{
    return file.string() + " cannot be read: " + asClause(reason) + ".";
}

std::string cannotBeWritten(const fs::path& file, std::string_view reason)
{
    const std::string clause = asClause(reason);
    return file.string() + " cannot be written" + (clause.empty() ? "" : ": " + clause) + ".";
}

std::string cannotBeRead(const fs::path& file, std::string_view place, std::string_view reason)
{
    return cannotBeRead(file, std::string(place) + ": " + std::string(reason));
}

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

namespace {

/// The folder above `folder`, as the system goes up: from where `folder` leads, where it is a link.
fs::path folderAbove(const fs::path& folder)
{
    if (folder.empty() || folder.filename() == "..")
        return folder / "..";
    if (folder == folder.root_path())
        return folder;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(folder, error))) {
        const fs::path real = fs::weakly_canonical(folder, error);
        return error ? folder / ".." : real.parent_path();
    }
    return folder.parent_path();
}

/// Where the link `link`, whose text is `text`, leads, with no "." or ".." left: a message names the file that way.
fs::path linkTarget(const fs::path& link, const fs::path& text)
{
    fs::path target = text.is_absolute() ? text.root_path() : link.parent_path();
    for (const fs::path& part : text.relative_path()) {
        if (part == "..")
            target = folderAbove(target);
        else if (!part.empty() && part != ".")
            target /= part;
    }
    return target;
}

} // namespace

std::optional<fs::path> followLinks(const fs::path& file)
{
    // As many as the system itself follows in one name.
    constexpr int MostLinks = 40;
    fs::path target = file;
    for (int followed = 0; followed <= MostLinks; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            return target;
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            return std::nullopt;
        target = linkTarget(target, next);
    }
    return std::nullopt;
}

std::string whyNoRegularFile(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    switch (status.type()) {
    case fs::file_type::regular: return {};
    case fs::file_type::not_found: return "was not found";
    case fs::file_type::directory: return "is a folder";
    case fs::file_type::fifo: return "is a pipe";
    case fs::file_type::socket: return "is a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "is a device";
    default: return error ? "cannot be reached: " + error.message() : "is not a regular file";
    }
}

/// Lets one thread of the process at a time write a file, so that the name of the temporary file is its own.
class FileReplacement::Claim {
public:
    explicit Claim(fs::path target) : m_target(std::move(target))
    {
        std::unique_lock lock(mutex());
        released().wait(lock, [&] { return !claimed().contains(m_target); });
        claimed().insert(m_target);
    }
    Claim(const Claim&) = delete;
    ~Claim()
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

FileReplacement::FileReplacement(const fs::path& file) : m_file(file)
{
    const std::optional<fs::path> linked = followLinks(file);
    std::error_code error;
    if (linked)
        m_target = fs::weakly_canonical(fs::absolute(*linked, error), error);
    if (!linked)
        fail(std::system_category().message(ELOOP));
    else if (error)
        fail(error.message());
    else
        open();
}

void FileReplacement::open()
{
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail("not a regular file");
    if (exists && ::access(m_target.c_str(), W_OK) != 0)
        return failForErrno();

    m_claim = std::make_unique<Claim>(m_target);
    removeAbandonedTemporaries(m_target);
    m_temporary = temporaryOf(m_target, ::getpid());
    m_descriptor = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    if (m_descriptor < 0)
        return failForErrno();
    if (exists)
        ::fchmod(m_descriptor, old.st_mode & ACCESSPERMS);
}

FileReplacement::~FileReplacement()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        ::unlink(m_temporary.c_str());
    }
}

bool FileReplacement::write(std::span<const std::byte> bytes)
{
    if (*this && !writeAll(m_descriptor, bytes))
        failForErrno();
    return bool(*this);
}

Result FileReplacement::commit()
{
    if (*this && (::fsync(m_descriptor) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0))
        failForErrno();
    if (!*this)
        return Result::CannotWrite;
    ::close(std::exchange(m_descriptor, -1));
    syncFolder(m_target.parent_path());
    return Result::Ok;
}

void FileReplacement::fail(std::string reason)
{
    log(LogLevel::Error, "Cannot write " + m_file.string() + ": " + reason);
    m_failure = std::move(reason);
}

void FileReplacement::failForErrno()
{
    fail(std::system_category().message(errno));
}

Result replaceFile(const fs::path& file, std::span<const std::byte> contents)
{
    return replaceFile(file, std::span(&contents, 1));
}

Result replaceFile(const fs::path& file, std::span<const std::span<const std::byte>> pieces)
{
    FileReplacement replacement(file);
    for (const auto& piece : pieces)
        replacement.write(piece);
    const Result result = replacement.commit();
    t_writeFailure = replacement.failure();
    return result;
}

std::string takeWriteFailure()
{
    return std::exchange(t_writeFailure, {});
}

} // namespace Yx
