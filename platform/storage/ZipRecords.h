#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Yx {

/// An entry of a zip file as its records state it: what a copy of its packed bytes needs to be read as it was, by
/// whatever program it is meant for. Its name is the bytes that stand there, in whatever encoding, NUL bytes and all.
struct ZipRecord {
    std::string name;
    /// Of the directory, without the sizes of zip64, which the copy writes as it needs them.
    std::string extra;
    std::string comment;
    uint16_t madeBy = 20, needed = 20, flags = 0, method = 0, time = 0, date = 0, internal = 0;
    uint32_t checksum = 0, external = 0;
    uint64_t packedSize = 0, size = 0;
    /// Where its local header starts, and its packed bytes.
    uint64_t headerAt = 0, dataAt = 0;

    /// Its sizes and checksum follow its packed bytes as well.
    bool hasDescriptor() const { return (flags & 0x8) != 0; }
};

/// Where a zip file's directory lies.
struct ZipEnd {
    uint64_t count = 0, directoryAt = 0, directorySize = 0;
};

/// Fills `into` with the bytes at `at`; false when they are not all there.
using ZipReader = std::function<bool(uint64_t at, std::span<char> into)>;

/// The end of the directory of a zip file of `fileSize` bytes; nothing where none holds together.
std::optional<ZipEnd> readZipEnd(const ZipReader& read, uint64_t fileSize);

/// The entries in the order of the directory, each with where its packed bytes start. Nothing where a record is
/// damaged, where a local header does not repeat the name and method of its entry, or where an entry's packed bytes
/// reach beyond the file, into the directory, or into another entry: entries that shared their bytes would let a small
/// file unpack to any size, and a copy of one would carry another's bytes.
std::optional<std::vector<ZipRecord>> readZipRecords(const ZipReader& read, uint64_t fileSize);

/// A whole zip file, that which `archive` is, with more entries after its own, each written from its record and its
/// packed bytes as they stand: nothing is unpacked or packed again. The pieces point into `archive`, the packed bytes
/// given and this, which must outlive them.
class ZipJoin {
public:
    /// Empty where `archive` is no zip file of a directory that ends it without a comment.
    explicit ZipJoin(std::string_view archive);
    explicit operator bool() const { return m_end.has_value(); }

    void add(const ZipRecord& record, std::string_view packed);
    /// The file, in order.
    std::vector<std::span<const std::byte>> pieces();

private:
    void addPiece(std::string_view bytes);
    std::string_view own(std::string bytes) { return m_records.emplace_back(std::move(bytes)); }

    std::string_view m_archive;
    std::optional<ZipEnd> m_end;
    std::vector<std::span<const std::byte>> m_pieces;
    std::deque<std::string> m_records;
    std::string m_directory;
    uint64_t m_at = 0, m_added = 0;
};

} // namespace Yx
