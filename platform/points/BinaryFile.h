#pragma once

#include "base/Namespaces.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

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

private:
    BinaryFile(int descriptor, std::filesystem::path path, bool temporary);

    int m_descriptor;
    std::filesystem::path m_path;
    bool m_temporary;
};

} // namespace Yx
