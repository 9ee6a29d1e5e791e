#pragma once

#include "base/Namespaces.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>

namespace Yx {

/// An open file that any number of threads read and write at offsets of their own. Failures throw PointDataError.
class BinaryFile {
public:
    static BinaryFile openForReading(const std::filesystem::path& path);
    /// A new file in the folder of `target`, which is removed again unless `publishAs` gives it its final name.
    static BinaryFile createTemporary(const std::filesystem::path& target);
    /// Removes the temporary files in `folder` whose processes have died.
    static void removeAbandonedTemporaries(const std::filesystem::path& folder);

    BinaryFile(BinaryFile&& other) noexcept;
    ~BinaryFile();

    const std::filesystem::path& path() const { return m_path; }
    uint64_t size() const;

    /// Returns how many bytes it got, which is fewer than asked for only at the end of the file.
    size_t readSome(uint64_t offset, std::span<std::byte> bytes) const;
    void read(uint64_t offset, std::span<std::byte> bytes) const;
    void write(uint64_t offset, std::span<const std::byte> bytes) const;

    /// Replaces whatever is at `target`, in one step.
    void publishAs(const std::filesystem::path& target);
    /// Takes the name away, unless it has meanwhile gone to another file. The content stays readable here.
    void remove() const;

    /// Which file the name led to when it was opened: another one under the same name differs.
    struct Identity {
        uint64_t device = 0, inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity identity() const;

private:
    BinaryFile(int descriptor, std::filesystem::path path, bool temporary);

    int m_descriptor;
    std::filesystem::path m_path;
    bool m_temporary;
};

/// A file that holds no descriptor between its uses: each use opens it again, and finds it the same file as before, so
/// that a process may keep thousands of them.
class ReopenedFile {
public:
    explicit ReopenedFile(const BinaryFile& file) : m_path(file.path()), m_identity(file.identity()) {}

    const std::filesystem::path& path() const { return m_path; }
    /// Throws PointDataError when it cannot be opened, when its name has gone to another file meanwhile, or when it
    /// has been removed as damaged: then with the damage's own message.
    BinaryFile open() const;
    /// Takes the name away, unless it has meanwhile gone to another file. Reads that follow, in whatever thread, fail
    /// for the same reason as the one that found the damage, not for the missing name.
    void removeAsDamaged(const std::string& damage) const;

private:
    std::filesystem::path m_path;
    BinaryFile::Identity m_identity;
    mutable std::mutex m_mutex;
    mutable std::string m_damage;
};

} // namespace Yx
