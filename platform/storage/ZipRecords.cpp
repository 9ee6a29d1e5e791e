/*
 * Parses the directory at the end of a zip file into records, and writes such records back when
 * entries are added to an archive. Reading finds the end record first, zip64 or plain; it bounds
 * the directory, whose entries are then checked against their local headers and against one
 * another. Joining keeps the archive's bytes up to its directory, puts the new entries there, then
 * lays down the old directory, the new directory records and fresh end records. Sizes and offsets
 * of 0xffffffff or more stand in zip64 fields in both directions. A join hands out views, so the
 * bytes behind them must stay put.
 */
#include "storage/ZipRecords.h"

#include <algorithm>
#include <limits>

namespace Yx {
namespace {

constexpr uint32_t LocalSignature = 0x04034b50, ListedSignature = 0x02014b50, DescriptorSignature = 0x08074b50;
constexpr uint32_t EndSignature = 0x06054b50, End64Signature = 0x06064b50, LocatorSignature = 0x07064b50;
constexpr size_t LocalSize = 30, ListedSize = 46, EndSize = 22, End64Size = 56, LocatorSize = 20;
// The comment's length is a two-byte field, so the end record starts within the last 22 + 65,535 =
// 65,557 bytes of a file.
constexpr size_t MostComment = 0xffff;
constexpr uint16_t Zip64Field = 0x0001, Zip64Version = 45;
constexpr uint32_t Full32 = 0xffffffff;
constexpr uint16_t Full16 = 0xffff;

// Goes from the highest byte down, shifting as it goes: the bytes 50 4b 03 04 give 0x04034b50. The
// range is not checked here, so a caller first makes sure that `at + size` lies within `bytes`;
// `size` is 8 at most.
uint64_t little(std::string_view bytes, size_t at, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

/// Appends little-endian numbers.
struct Out {
    std::string bytes;

    // Writes the lowest `size` bytes and drops what is above them, so a value that may not fit has
    // to be capped before the call.
    Out& put(uint64_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i, value >>= 8)
            bytes.push_back(char(value & 0xff));
        return *this;
    }
    Out& put(std::string_view text)
    {
        bytes.append(text);
        return *this;
    }
};

// The whole buffer is allocated before the read, so a size taken from the file must be bounded
// first, as `readZipRecords` does for the directory.
std::optional<std::string> readAt(const ZipReader& read, uint64_t at, size_t size)
{
    std::string bytes(size, '\0');
    if (!read(at, bytes))
        return std::nullopt;
    return bytes;
}

/// The end record of zip64 that the locator before the plain end record points to, where there is one.
bool readEnd64(const ZipReader& read, uint64_t endAt, ZipEnd& end)
{
    if (endAt < LocatorSize)
        return false;
    const auto locator = readAt(read, endAt - LocatorSize, LocatorSize);
    if (!locator || little(*locator, 0, 4) != LocatorSignature)
        return false;
    // The locator holds the record's position as a 64-bit number. It must lie before the plain end
    // record; a false return leaves `end` as the plain record stated it.
    const uint64_t at = little(*locator, 8, 8);
    const auto record = at < endAt ? readAt(read, at, End64Size) : std::nullopt;
    if (!record || little(*record, 0, 4) != End64Signature)
        return false;
    // `ZipEnd` takes the offset before the size, while the record stores the size at 40 and the
    // offset at 48, hence the crossed order.
    end = {little(*record, 32, 8), little(*record, 48, 8), little(*record, 40, 8)};
    return true;
}

/// Replaces the sizes and the offset that stand as 0xffffffff by those of the extra field of zip64, and leaves that
/// field out of the extra fields kept.
bool takeZip64Sizes(std::string_view extra, ZipRecord& record, bool& needsOffset)
{
    // Collected apart and moved into the record at the end, so that a malformed field leaves
    // `record.extra` untouched.
    std::string kept;
    for (size_t at = 0; at < extra.size();) {
        if (extra.size() - at < 4)
            return false;
        const uint16_t id = uint16_t(little(extra, at, 2));
        const size_t size = little(extra, at + 2, 2);
        // Subtracts on the left instead of adding on the right; the check above has shown that
        // four bytes are there, so this cannot wrap.
        if (extra.size() - at - 4 < size)
            return false;
        if (id == Zip64Field) {
            size_t field = at + 4;
            // The field holds just the values that stand as 0xffffffff, packed together in the
            // order size, packed size, offset. With a size of 0xffffffff and a packed size of
            // 1000, its first eight bytes are the size and the packed size is kept. The three
            // calls below must therefore stay in this order.
            const auto take = [&](uint64_t& value) {
                if (value != Full32)
                    return true;
                if (field + 8 > at + 4 + size)
                    return false;
                value = little(extra, field, 8);
                field += 8;
                return true;
            };
            if (!take(record.size) || !take(record.packedSize) || !take(record.headerAt))
                return false;
            // The offset is now known, either from the field or because it fitted the fixed part.
            // Without a zip64 field an offset of 0xffffffff remains unresolved, and `readListed`
            // refuses the entry.
            needsOffset = false;
        } else {
            kept.append(extra.substr(at, 4 + size));
        }
        at += 4 + size;
    }
    record.extra = std::move(kept);
    return true;
}

// Reads the directory record at `at` and moves `at` to the one after it. On failure `at` stays
// where it was. It must not lie beyond the end of `directory`, or the subtraction would wrap.
std::optional<ZipRecord> readListed(std::string_view directory, size_t& at)
{
    if (directory.size() - at < ListedSize || little(directory, at, 4) != ListedSignature)
        return std::nullopt;
    ZipRecord record;
    record.madeBy = uint16_t(little(directory, at + 4, 2));
    record.needed = uint16_t(little(directory, at + 6, 2));
    record.flags = uint16_t(little(directory, at + 8, 2));
    record.method = uint16_t(little(directory, at + 10, 2));
    record.time = uint16_t(little(directory, at + 12, 2));
    record.date = uint16_t(little(directory, at + 14, 2));
    record.checksum = uint32_t(little(directory, at + 16, 4));
    record.packedSize = little(directory, at + 20, 4);
    record.size = little(directory, at + 24, 4);
    const size_t nameSize = little(directory, at + 28, 2), extraSize = little(directory, at + 30, 2),
                 commentSize = little(directory, at + 32, 2);
    record.internal = uint16_t(little(directory, at + 36, 2));
    record.external = uint32_t(little(directory, at + 38, 4));
    record.headerAt = little(directory, at + 42, 4);
    // Three two-byte lengths add up to 196,605 at most, so the sum cannot overflow.
    const size_t variable = nameSize + extraSize + commentSize;
    if (directory.size() - at - ListedSize < variable)
        return std::nullopt;
    const size_t names = at + ListedSize;
    record.name = directory.substr(names, nameSize);
    record.comment = directory.substr(names + nameSize + extraSize, commentSize);
    bool needsOffset = record.headerAt == Full32;
    if (!takeZip64Sizes(directory.substr(names + nameSize, extraSize), record, needsOffset) || needsOffset)
        return std::nullopt;
    at = names + variable;
    return record;
}

/// Whether a local header, with as many bytes after it as the name takes, repeats the method and the name that the
/// directory states.
bool repeats(std::string_view local, const ZipRecord& record)
{
    // The signature, the method at 8 and the name's length at 26 come first; the name is then
    // compared byte for byte with the rest of `local`, which is why the caller reads exactly the
    // fixed part and the name.
    return little(local, 0, 4) == LocalSignature && little(local, 8, 2) == record.method &&
           little(local, 26, 2) == record.name.size() && local.substr(LocalSize) == record.name;
}

// The limit itself counts as too large, since 0xffffffff in a 32-bit field means that the value
// stands in the zip64 field.
bool needsZip64(const ZipRecord& record, uint64_t at)
{
    return record.size >= Full32 || record.packedSize >= Full32 || at >= Full32;
}

// Raises the version to 45 where zip64 is used, and keeps a higher one: 20 becomes 45, 51 stays.
uint16_t versionNeeded(const ZipRecord& record, bool zip64)
{
    return zip64 ? std::max(record.needed, Zip64Version) : record.needed;
}

// If one size needs zip64, both go into the extra field, 16 bytes in all, and both fixed fields
// become 0xffffffff. The offset has no place in a local header, but it counts towards the version,
// so that this header and the directory record state the same one.
std::string localHeader(const ZipRecord& record, uint64_t at)
{
    const bool sizes64 = record.size >= Full32 || record.packedSize >= Full32;
    Out extra;
    if (sizes64)
        extra.put(Zip64Field, 2).put(16, 2).put(record.size, 8).put(record.packedSize, 8);
    extra.put(record.extra);
    Out header;
    header.put(LocalSignature, 4).put(versionNeeded(record, needsZip64(record, at)), 2).put(record.flags, 2);
    header.put(record.method, 2).put(record.time, 2).put(record.date, 2).put(record.checksum, 4);
    header.put(sizes64 ? Full32 : record.packedSize, 4).put(sizes64 ? Full32 : record.size, 4);
    header.put(record.name.size(), 2).put(extra.bytes.size(), 2).put(record.name).put(extra.bytes);
    return std::move(header.bytes);
}

// Empty unless the flags announce a descriptor. The packed size comes first, the reverse of the
// zip64 field, and both sizes take eight bytes as soon as one of them needs zip64: 16 bytes in
// all, or 24.
std::string descriptor(const ZipRecord& record)
{
    Out out;
    if (!record.hasDescriptor())
        return {};
    const bool sizes64 = record.size >= Full32 || record.packedSize >= Full32;
    out.put(DescriptorSignature, 4).put(record.checksum, 4);
    return std::move(out.put(record.packedSize, sizes64 ? 8 : 4).put(record.size, sizes64 ? 8 : 4).bytes);
}

// Unlike the local header, puts just the values that do not fit into the zip64 field, in the order
// in which `takeZip64Sizes` reads them. An entry of small sizes at 5 GiB gets a field of eight
// bytes, its offset.
std::string listedRecord(const ZipRecord& record, uint64_t at)
{
    Out zip64;
    if (record.size >= Full32)
        zip64.put(record.size, 8);
    if (record.packedSize >= Full32)
        zip64.put(record.packedSize, 8);
    if (at >= Full32)
        zip64.put(at, 8);
    Out extra;
    if (!zip64.bytes.empty())
        extra.put(Zip64Field, 2).put(zip64.bytes.size(), 2).put(zip64.bytes);
    extra.put(record.extra);
    const auto capped = [](uint64_t value) { return std::min<uint64_t>(value, Full32); };
    Out listed;
    listed.put(ListedSignature, 4).put(record.madeBy, 2).put(versionNeeded(record, needsZip64(record, at)), 2);
    listed.put(record.flags, 2).put(record.method, 2).put(record.time, 2).put(record.date, 2);
    listed.put(record.checksum, 4).put(capped(record.packedSize), 4).put(capped(record.size), 4);
    listed.put(record.name.size(), 2).put(extra.bytes.size(), 2).put(record.comment.size(), 2).put(0, 2);
    listed.put(record.internal, 2).put(record.external, 4).put(capped(at), 4);
    return std::move(listed.put(record.name).put(extra.bytes).put(record.comment).bytes);
}

// The result must be written directly behind the directory, because the locator gives `directoryAt
// + directorySize` as the position of the zip64 end record. From 65,535 entries on, the plain
// record states 0xffff and the zip64 record the real count.
std::string endRecords(uint64_t count, uint64_t directoryAt, uint64_t directorySize)
{
    Out end;
    if (count >= Full16 || directoryAt >= Full32 || directorySize >= Full32) {
        const uint64_t end64At = directoryAt + directorySize;
        // The record states its length without its own signature and length field, 4 + 8 bytes: 56
        // - 12 = 44.
        end.put(End64Signature, 4).put(End64Size - 12, 8).put(Zip64Version, 2).put(Zip64Version, 2).put(0, 4);
        end.put(0, 4).put(count, 8).put(count, 8).put(directorySize, 8).put(directoryAt, 8);
        end.put(LocatorSignature, 4).put(0, 4).put(end64At, 8).put(1, 4);
    }
    const auto capped = [](uint64_t value, uint64_t most) { return std::min(value, most); };
    end.put(EndSignature, 4).put(0, 2).put(0, 2).put(capped(count, Full16), 2).put(capped(count, Full16), 2);
    return std::move(end.put(capped(directorySize, Full32), 4).put(capped(directoryAt, Full32), 4).put(0, 2).bytes);
}

} // namespace

std::optional<ZipEnd> readZipEnd(const ZipReader& read, uint64_t fileSize)
{
    if (fileSize < EndSize)
        return std::nullopt;
    const size_t tailSize = size_t(std::min<uint64_t>(fileSize, EndSize + MostComment));
    const auto tail = readAt(read, fileSize - tailSize, tailSize);
    if (!tail)
        return std::nullopt;
    // The last record whose comment reaches the end exactly.
    for (size_t at = tailSize - EndSize + 1; at-- > 0;) {
        // Requiring the comment to end with the file rules out most signatures that merely occur
        // inside a comment. The loop tests before it decrements, so index 0 is visited too: a file
        // of 22 bytes starts at 1 and looks at 0.
        if (little(*tail, at, 4) != EndSignature || at + EndSize + little(*tail, at + 20, 2) != tailSize)
            continue;
        // From an index in the tail to a position in the file, against which the directory's
        // bounds are checked.
        const uint64_t endAt = fileSize - tailSize + at;
        ZipEnd end{little(*tail, at + 10, 2), little(*tail, at + 16, 4), little(*tail, at + 12, 4)};
        if (readEnd64(read, endAt, end))
            return end;
        // Without the records of zip64 a number at its most stands as it is: a plain directory may well hold
        // 65,535 entries.
        if (end.directoryAt > endAt || end.directorySize > endAt - end.directoryAt)
            return std::nullopt;
        return end;
    }
    return std::nullopt;
}

// Trusts no number before it is bounded: the end record by the file's size, the count by the
// directory's size, and each header by the directory's start. One bad entry refuses the whole
// file.
std::optional<std::vector<ZipRecord>> readZipRecords(const ZipReader& read, uint64_t fileSize)
{
    const auto end = readZipEnd(read, fileSize);
    // Each record takes its fixed part at least, which bounds what a damaged count can ask for.
    if (!end || end->directoryAt > fileSize || end->directorySize > fileSize - end->directoryAt ||
        end->count > end->directorySize / ListedSize)
        return std::nullopt;
    const auto directory = readAt(read, end->directoryAt, size_t(end->directorySize));
    if (!directory)
        return std::nullopt;
    std::vector<ZipRecord> records;
    records.reserve(size_t(end->count));
    // Stops at the stated count; bytes of the directory beyond that are not looked at.
    for (size_t at = 0; records.size() < end->count;) {
        auto record = readListed(*directory, at);
        const size_t headerSize = record ? LocalSize + record->name.size() : 0;
        if (!record || record->headerAt > end->directoryAt || end->directoryAt - record->headerAt < headerSize)
            return std::nullopt;
        const auto local = readAt(read, record->headerAt, headerSize);
        if (!local || !repeats(*local, *record))
            return std::nullopt;
        // The local extra field may differ in length from the directory's, so its own length at 28
        // is used. A header at 100 with a name of 5 bytes and an extra field of 28 puts the data
        // at 100 + 30 + 5 + 28 = 163.
        record->dataAt = record->headerAt + LocalSize + little(*local, 26, 2) + little(*local, 28, 2);
        records.push_back(std::move(*record));
    }

    // What each entry's packed bytes reach to, in the order in which they lie.
    std::vector<const ZipRecord*> byPlace;
    // The pointers hold because `records` no longer grows. Sorting them instead of the records
    // keeps the directory's order for the result.
    for (const ZipRecord& record : records)
        byPlace.push_back(&record);
    std::ranges::sort(byPlace, {}, &ZipRecord::headerAt);
    for (size_t i = 0; i < byPlace.size(); ++i) {
        // The last entry is bounded by the directory, the others by the next header. Two entries
        // with the same header are refused here: `next` is then the header's own position, which
        // lies before the data.
        const uint64_t next = i + 1 < byPlace.size() ? byPlace[i + 1]->headerAt : end->directoryAt;
        const ZipRecord& record = *byPlace[i];
        if (record.dataAt > next || record.packedSize > next - record.dataAt)
            return std::nullopt;
    }
    return records;
}

ZipJoin::ZipJoin(std::string_view archive) : m_archive(archive)
{
    const ZipReader read = [&](uint64_t at, std::span<char> into) {
        if (at > archive.size() || into.size() > archive.size() - at)
            return false;
        std::ranges::copy(archive.substr(size_t(at), into.size()), into.begin());
        return true;
    };
    m_end = readZipEnd(read, archive.size());
    if (m_end && m_end->directoryAt + m_end->directorySize > archive.size())
        m_end.reset();
    if (!m_end)
        return;
    // The first new entry goes where the old directory started; that directory moves behind the
    // new entries.
    m_at = m_end->directoryAt;
    addPiece(archive.substr(0, size_t(m_at)));
}

// Stores a view and copies nothing. Empty parts, such as a missing descriptor, add no piece.
void ZipJoin::addPiece(std::string_view bytes)
{
    if (!bytes.empty())
        m_pieces.push_back(std::as_bytes(std::span(bytes)));
}

void ZipJoin::add(const ZipRecord& record, std::string_view packed)
{
    ZipRecord written = record;
    // The packed size is that of the bytes given. The size and checksum are written as the record
    // states them, and its old positions are not used.
    written.packedSize = packed.size();
    // The views stay valid as more entries come, since a deque does not move its elements when it
    // grows at the end.
    const std::string_view header = own(localHeader(written, m_at)), trailer = own(descriptor(written));
    addPiece(header);
    addPiece(packed);
    addPiece(trailer);
    // Has to come before `m_at` advances, as the directory states where the header starts. With
    // `m_at` at 1000, a header of 40, 500 packed bytes and a trailer of 16, it records 1000 and
    // the next entry starts at 1556.
    m_directory += listedRecord(written, m_at);
    m_at += header.size() + packed.size() + trailer.size();
    ++m_added;
}

// To be called once, after the last `add`: it moves the list out, and the pieces point into
// `m_directory`, which a further `add` would change.
std::vector<std::span<const std::byte>> ZipJoin::pieces()
{
    if (!m_end)
        return {};
    // The old directory is reused byte for byte, because the old entries keep their offsets. The
    // old end records are left out.
    addPiece(m_archive.substr(size_t(m_end->directoryAt), size_t(m_end->directorySize)));
    addPiece(m_directory);
    const uint64_t directorySize = m_end->directorySize + m_directory.size();
    addPiece(own(endRecords(m_end->count + m_added, m_at, directorySize)));
    return std::move(m_pieces);
}

} // namespace Yx
