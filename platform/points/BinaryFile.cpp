/*
 * Reads and writes files at explicit offsets with pread and pwrite, so threads share a descriptor
 * without sharing a file position. A new file starts under a temporary name from createTemporary,
 * is filled by write and gets its real name from publishAs; if it is destroyed before that, its
 * name is removed. A lock held on the temporary file lets removeAbandonedTemporaries pass over
 * files still in use. ReopenedFile keeps only path and identity, and compares the identity at each
 * opening.
 */
#include "points/BinaryFile.h"

#include "points/PointSource.h"
#include "storage/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace Yx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TemporarySuffix = ".partial";
/// What `mkostemps` puts between the file's name and the suffix.
constexpr std::string_view UniquePart = ".XXXXXX";

/// The file as the user knows it: a temporary one by the name that it takes when it is whole.
fs::path shownPath(const fs::path& path)
{
    // The two added parts have 7 and 8 characters, so "scan.bin.aB3xYz.partial" loses 15 and is
    // shown as "scan.bin".
    const std::string name = path.string();
    const size_t added = UniquePart.size() + TemporarySuffix.size();
    return name.ends_with(TemporarySuffix) && name.size() > added ? fs::path(name.substr(0, name.size() - added))
                                                                  : path;
}

[[noreturn]] void failTo(const char* verb, const fs::path& path)
{
    // errno is saved first, because the calls that follow may change it. The verb picks the
    // exception: "create" and "write" give PointWriteError, others PointDataError.
    const int code = errno;
    const std::string reason =
        code == ENOSPC || code == EDQUOT ? "the disk is full" : std::system_category().message(code);
    if (std::string_view(verb) == "create" || std::string_view(verb) == "write")
        throw PointWriteError(Yx::cannotBeWritten(shownPath(path), reason));
    throw PointDataError(Yx::cannotBeRead(path, reason));
}

} // namespace

BinaryFile::BinaryFile(int descriptor, fs::path path, bool temporary)
    : m_descriptor(descriptor), m_path(std::move(path)), m_temporary(temporary)
{}

// The source is left with -1 and false, so its destructor neither closes the descriptor nor
// removes the file.
BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : BinaryFile(std::exchange(other.m_descriptor, -1), std::move(other.m_path),
                 std::exchange(other.m_temporary, false))
{}

BinaryFile::~BinaryFile()
{
    // Removal comes before closing, since remove compares the name with the open descriptor.
    if (m_temporary)
        remove();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

BinaryFile BinaryFile::openForReading(const fs::path& path)
{
    // Opening a pipe can wait for ever, and opening a device can act on it.
    if (std::error_code ignored; fs::is_other(path, ignored))
        throw PointDataError(Yx::cannotBeRead(path, "it is not a regular file"));
    // A missing file passes the check above, which ignores errors, and fails here with the
    // system's reason.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        failTo("open", path);
    return {descriptor, path, false};
}

BinaryFile BinaryFile::createTemporary(const fs::path& target)
{
    // mkostemps overwrites the X characters in this string, which afterwards holds the real path.
    // Staying in the target's folder keeps the later rename within one directory.
    std::string name = target.string() + std::string(UniquePart) + std::string(TemporarySuffix);
    const int descriptor = ::mkostemps(name.data(), TemporarySuffix.size(), O_CLOEXEC);
    if (descriptor < 0)
        failTo("create", target);
    // The lock ends with the process, however that ends; it is what tells a live file from an abandoned one.
    ::flock(descriptor, LOCK_EX);
    return {descriptor, name, true};
}

void BinaryFile::removeAbandonedTemporaries(const fs::path& folder)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != TemporarySuffix)
            continue;
        // Not marked temporary, so the destructor only closes it. The lock attempt does not wait:
        // it fails at once while an owner holds the file, even one in this process.
        const BinaryFile file(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC), entry.path(), false);
        // An empty file may be so new that its owner has not locked it yet.
        if (file.m_descriptor >= 0 && file.size() > 0 && ::flock(file.m_descriptor, LOCK_EX | LOCK_NB) == 0)
            file.remove();
    }
}

uint64_t BinaryFile::size() const
{
    struct stat status;
    if (::fstat(m_descriptor, &status) != 0)
        failTo("read", m_path);
    return status.st_size;
}

size_t BinaryFile::readSome(uint64_t offset, std::span<std::byte> bytes) const
{
    size_t done = 0;
    // pread may return less than asked for, so this goes on until the span is full or a count of 0
    // marks the end. Asking for 100 bytes at offset 950 of a 1000-byte file returns 50.
    while (done < bytes.size()) {
        const ssize_t count = ::pread(m_descriptor, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (count == 0)
            break;
        if (count > 0)
            done += count;
        else if (errno != EINTR)
            failTo("read", m_path);
    }
    return done;
}

void BinaryFile::read(uint64_t offset, std::span<std::byte> bytes) const
{
    if (const size_t count = readSome(offset, bytes); count < bytes.size())
        throw PointDataError(Yx::cannotBeRead(m_path, "it ends too early, at byte " + std::to_string(offset + count)));
}

void BinaryFile::write(uint64_t offset, std::span<const std::byte> bytes) const
{
    // A short write continues behind the bytes already written; an interrupted one is repeated.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = ::pwrite(m_descriptor, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (count >= 0)
            done += count;
        else if (errno != EINTR)
            failTo("write", m_path);
    }
}

void BinaryFile::publishAs(const fs::path& target)
{
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        failTo("write", target);
    m_path = target;
    // Cleared only after the rename has worked, so a file that could not be published is still
    // removed by the destructor.
    m_temporary = false;
}

BinaryFile::Identity BinaryFile::identity() const
{
    struct stat status;
    if (::fstat(m_descriptor, &status) != 0)
        failTo("read", m_path);
    // Inode numbers are unique only within one device, so both are needed.
    return {uint64_t(status.st_dev), uint64_t(status.st_ino)};
}

BinaryFile ReopenedFile::open() const
{
    if (std::lock_guard lock(m_mutex); !m_damage.empty())
        throw PointDataError(m_damage);
    BinaryFile file = BinaryFile::openForReading(m_path);
    // The identity comes from the descriptor just opened, not from the name, so it is the file
    // returned that has been checked.
    if (file.identity() != m_identity)
        throw PointDataError(Yx::cannotBeRead(m_path, "it has been replaced by another file since it was opened"));
    return file;
}

void ReopenedFile::removeAsDamaged(const std::string& damage) const
{
    std::lock_guard lock(m_mutex);
    // The first damage reported is kept, and it is recorded before the name goes, so that open can
    // give it as the reason.
    if (m_damage.empty())
        m_damage = damage;
    struct stat named;
    if (::stat(m_path.c_str(), &named) == 0 && BinaryFile::Identity{named.st_dev, named.st_ino} == m_identity)
        ::unlink(m_path.c_str());
}

void BinaryFile::remove() const
{
    struct stat mine, named;
    if (::fstat(m_descriptor, &mine) == 0 && ::stat(m_path.c_str(), &named) == 0 && mine.st_ino == named.st_ino)
        ::unlink(m_path.c_str());
}

} // namespace Yx
