#include "storage/StgFile.h"

#include "base/Log.h"
#include "storage/Files.h"
#include "storage/InflateBound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace Yx {
namespace {

template <class T, auto release>
using Owned = std::unique_ptr<T, decltype([](T* handle) { release(handle); })>;
using Archive = Owned<zip_t, zip_discard>;
using Source = Owned<zip_source_t, zip_source_free>;

/// The fastest: the higher levels take several times as long over a mesh and save a tenth.
constexpr zip_uint32_t CompressionLevel = 1;

thread_local std::string t_failure;
thread_local StgReadScope* t_innermostRead = nullptr;

std::string entryNamed(const String& name)
{
    return "The entry \"" + name.utf8() + "\"";
}

/// Entries that share their packed bytes would let a small file unpack to any size.
bool entriesFitInto(zip_t* archive, uint64_t bytes)
{
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t entry;
        if (zip_stat_index(archive, i, 0, &entry) != 0 || entry.comp_size > bytes)
            return false;
        bytes -= entry.comp_size;
    }
    return true;
}

bool startsAsAZipFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char start[2] = {};
    return in.read(start, sizeof start) && start[0] == 'P' && start[1] == 'K';
}

std::string fileNamed(const fs::path& file)
{
    return "The file \"" + file.filename().string() + "\"";
}

/// Each entry is bounded, and with `whole`, so is their sum, as if the file were one entry: many entries that each keep
/// within the bound could otherwise add up to any size.
Result checkDirectory(zip_t* archive, const fs::path& file, bool whole)
{
    std::error_code error;
    const uint64_t fileSize = fs::file_size(file, error);
    if (error || !entriesFitInto(archive, fileSize))
        return Result::WrongFormat;
    uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t entry;
        // Other methods can blow a few bytes up to any size.
        if (zip_stat_index(archive, i, 0, &entry) != 0 ||
            (entry.comp_method != ZIP_CM_STORE && entry.comp_method != ZIP_CM_DEFLATE))
            return Result::WrongFormat;
        if (!InflateBound::allows(entry.comp_size, entry.size)) {
            t_failure = InflateBound::refusal(entryNamed(entry.name), entry.comp_size, entry.size);
            return Result::OutOfRange;
        }
        unpacked += std::min<uint64_t>(entry.size, InflateBound::MostRead);
    }
    if (whole && !InflateBound::allows(fileSize, unpacked)) {
        t_failure = InflateBound::refusal(fileNamed(file), fileSize, unpacked);
        return Result::OutOfRange;
    }
    return Result::Ok;
}

/// Adds what the entry unpacks to to `unpacked`, which bounds all that is read of the file together.
Result countRead(zip_t* archive, zip_uint64_t index, const fs::path& file, uint64_t& unpacked)
{
    zip_stat_t entry;
    std::error_code error;
    const uint64_t fileSize = fs::file_size(file, error);
    if (error || zip_stat_index(archive, index, 0, &entry) != 0)
        return Result::WrongFormat;
    const uint64_t total = unpacked + std::min<uint64_t>(entry.size, InflateBound::MostRead);
    if (!InflateBound::allows(fileSize, total)) {
        t_failure =
            InflateBound::refusal("What is read of the file \"" + file.filename().string() + "\"", fileSize, total);
        return Result::OutOfRange;
    }
    unpacked = total;
    return Result::Ok;
}

Result openArchive(const fs::path& file, Archive& archive)
{
    if (std::error_code error; !fs::is_regular_file(file, error))
        return Result::CannotOpen;
    // No checksum covers the entries' names, but they are stored twice and the consistency check compares them.
    int error = ZIP_ER_OK;
    archive.reset(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // A model file that has lost its end is damaged; one that does not start as a zip file is something else.
    if (error == ZIP_ER_NOZIP && !startsAsAZipFile(file)) {
        t_failure = notAFileOf("Yxmod model");
        t_failure = char(std::toupper(static_cast<unsigned char>(t_failure[0]))) + t_failure.substr(1) + ".";
    }
    return archive ? Result::Ok : error == ZIP_ER_OPEN ? Result::CannotOpen : Result::WrongFormat;
}

/// Grows with the bytes that really come, whatever size the directory claims, and stops once there are more than
/// `most`. False on an error.
bool readToEnd(auto read, auto* from, std::string& contents, uint64_t most = std::numeric_limits<uint64_t>::max())
{
    contents.clear();
    char chunk[1 << 16];
    zip_int64_t count = 0;
    while (contents.size() <= most && (count = read(from, chunk, sizeof chunk)) > 0)
        contents.append(chunk, size_t(count));
    return count == 0 || contents.size() > most;
}

Result unpack(zip_t* archive, zip_uint64_t index, std::string& contents)
{
    // Other methods can blow a few bytes up to any size.
    zip_stat_t entry;
    if (zip_stat_index(archive, index, 0, &entry) != 0 ||
        (entry.comp_method != ZIP_CM_STORE && entry.comp_method != ZIP_CM_DEFLATE))
        return Result::WrongFormat;
    if (!InflateBound::allows(entry.comp_size, entry.size)) {
        t_failure = InflateBound::refusal(entryNamed(entry.name), entry.comp_size, entry.size);
        return Result::OutOfRange;
    }
    // The size is bounded now, and an entry that brings more than it says is damaged.
    contents.reserve(entry.size);
    const Owned<zip_file_t, zip_fclose> stream(zip_fopen_index(archive, index, 0));
    const bool whole =
        stream && readToEnd(zip_fread, stream.get(), contents, entry.size) && contents.size() == entry.size;
    return whole ? Result::Ok : Result::StreamError;
}

bool pack(zip_t* archive, const String& name, const std::string& contents, bool deflated)
{
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.utf8().c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        zip_source_free(source);
    const zip_int32_t method = deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    return index >= 0 && zip_set_file_compression(archive, index, method, deflated ? CompressionLevel : 0) == 0;
}

} // namespace

/// Its archive owns the descriptor.
class StgHeldFile {
public:
    /// Whether the file has been written to since it was opened, in place: its descriptor would then read bytes that
    /// its directory no longer describes. One that was removed or replaced by another of its name is still whole.
    bool hasChanged() const
    {
        struct stat now;
        return fstat(descriptor, &now) != 0 || now.st_size != identity.st_size ||
               now.st_mtim.tv_sec != identity.st_mtim.tv_sec || now.st_mtim.tv_nsec != identity.st_mtim.tv_nsec;
    }

    Archive archive;
    int descriptor = -1;
    struct stat identity = {};
    std::string name;
};

namespace {

/// The packed bytes of a stored entry, read in two ranges: asked for whole, they would be tested against their
/// checksum, and one damaged entry that is only carried would fail every save.
struct StoredBytes {
    std::vector<zip_source_t*> parts;
    size_t current = 0;
    zip_stat_t stat;
    zip_error_t error;

    ~StoredBytes()
    {
        for (zip_source_t* part : parts)
            zip_source_free(part);
        zip_error_fini(&error);
    }
};

zip_int64_t readStoredBytes(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& bytes = *static_cast<StoredBytes*>(state);
    const auto failed = [&](zip_source_t* part) {
        zip_error_set(&bytes.error, zip_error_code_zip(zip_source_error(part)),
                      zip_error_code_system(zip_source_error(part)));
        return zip_int64_t(-1);
    };
    switch (command) {
    case ZIP_SOURCE_OPEN:
        bytes.current = 0;
        return bytes.parts.empty() || zip_source_open(bytes.parts[0]) == 0 ? 0 : failed(bytes.parts[0]);
    case ZIP_SOURCE_READ:
        while (bytes.current < bytes.parts.size()) {
            zip_source_t* part = bytes.parts[bytes.current];
            if (const zip_int64_t count = zip_source_read(part, data, length); count != 0)
                return count > 0 ? count : failed(part);
            zip_source_close(part);
            if (++bytes.current < bytes.parts.size() && zip_source_open(bytes.parts[bytes.current]) != 0)
                return failed(bytes.parts[bytes.current]);
        }
        return 0;
    case ZIP_SOURCE_CLOSE:
        if (bytes.current < bytes.parts.size())
            zip_source_close(bytes.parts[bytes.current]);
        bytes.current = bytes.parts.size();
        return 0;
    case ZIP_SOURCE_STAT:
        if (length < sizeof bytes.stat)
            return -1;
        *static_cast<zip_stat_t*>(data) = bytes.stat;
        return sizeof bytes.stat;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&bytes.error, data, length);
    case ZIP_SOURCE_FREE: delete &bytes; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&bytes.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

zip_source_t* storedBytes(zip_t* archive, zip_t* from, zip_uint64_t index, const zip_stat_t& entry)
{
    auto bytes = std::make_unique<StoredBytes>();
    zip_error_init(&bytes->error);
    zip_stat_init(&bytes->stat);
    bytes->stat.size = bytes->stat.comp_size = entry.comp_size;
    bytes->stat.comp_method = ZIP_CM_STORE;
    bytes->stat.mtime = entry.mtime;
    bytes->stat.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
    // An entry of one byte cannot be split, and is tested all the same.
    const zip_uint64_t split = entry.comp_size / 2;
    for (const auto& [start, length] : {std::pair(zip_uint64_t(0), split), std::pair(split, entry.comp_size - split)}) {
        if (length == 0)
            continue;
        zip_source_t* part = zip_source_zip(archive, from, index, 0, start, zip_int64_t(length));
        if (!part)
            return nullptr;
        bytes->parts.push_back(part);
    }
    zip_source_t* source = zip_source_function(archive, readStoredBytes, bytes.get());
    if (source)
        std::ignore = bytes.release();
    return source;
}

/// Adds the entry as it is packed in `from`: its method, its bytes and, for a deflated one, its checksum. The checksum
/// of a stored one is noted in `stored`, since the archive computes its own from the bytes.
bool carry(zip_t* archive, const String& name, const StgHeldFile& from, std::map<String, uint32_t>& stored)
{
    const auto cannotKeep = [&](const char* why) {
        t_failure = entryNamed(name) + " of the file \"" + from.name + "\" cannot be kept, since " + why;
        return false;
    };
    if (from.hasChanged())
        return cannotKeep("that file has been changed since it was opened.");
    zip_t* source = from.archive.get();
    const zip_int64_t index = zip_name_locate(source, name.utf8().c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t entry;
    if (index < 0 || zip_stat_index(source, zip_uint64_t(index), 0, &entry) != 0)
        return cannotKeep("that file no longer has it.");
    const bool isStored = entry.comp_method == ZIP_CM_STORE;
    zip_source_t* data = isStored ? storedBytes(archive, source, zip_uint64_t(index), entry)
                                  : zip_source_zip(archive, source, zip_uint64_t(index), ZIP_FL_COMPRESSED, 0, -1);
    if (!data)
        return false;
    const zip_int64_t added = zip_file_add(archive, name.utf8().c_str(), data, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
        zip_source_free(data);
        return false;
    }
    if (isStored)
        stored[name] = entry.crc;
    // Otherwise a new entry is deflated, and a stored one would be packed again.
    return zip_set_file_compression(archive, zip_uint64_t(added), entry.comp_method, 0) == 0;
}

uint64_t readLittle(const std::string& bytes, size_t at, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void writeLittle(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i, value >>= 8)
        bytes[at + i] = char(value & 0xff);
}

/// Gives the entries of `zipped` named in `checksums` those checksums, in the directory and in their local headers.
/// Those whose checksum differed from it are added to `damaged`. False where `zipped` is not as it was written.
bool setChecksums(std::string& zipped, const std::map<String, uint32_t>& checksums, std::set<String>& damaged)
{
    constexpr size_t EndSize = 22, LocatorSize = 20, ListedSize = 46, LocalSize = 30;
    const auto has = [&](size_t at, size_t size) { return at <= zipped.size() && size <= zipped.size() - at; };
    const auto signedAs = [&](size_t at, uint32_t signature, size_t size) {
        return has(at, size) && readLittle(zipped, at, 4) == signature;
    };
    if (checksums.empty())
        return true;
    if (zipped.size() < EndSize || !signedAs(zipped.size() - EndSize, 0x06054b50, EndSize))
        return false;
    const size_t end = zipped.size() - EndSize;
    uint64_t count = readLittle(zipped, end + 10, 2), listed = readLittle(zipped, end + 16, 4);
    if ((count == 0xffff || listed == 0xffffffff) && end >= LocatorSize) {
        if (!signedAs(end - LocatorSize, 0x07064b50, LocatorSize))
            return false;
        const uint64_t end64 = readLittle(zipped, end - LocatorSize + 8, 8);
        if (!signedAs(end64, 0x06064b50, 56))
            return false;
        count = readLittle(zipped, end64 + 32, 8);
        listed = readLittle(zipped, end64 + 48, 8);
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (!signedAs(listed, 0x02014b50, ListedSize))
            return false;
        const size_t nameSize = readLittle(zipped, listed + 28, 2), extraSize = readLittle(zipped, listed + 30, 2);
        const size_t next = listed + ListedSize + nameSize + extraSize + readLittle(zipped, listed + 32, 2);
        if (!has(listed, next - listed))
            return false;
        const auto checksum = checksums.find(String(zipped.substr(listed + ListedSize, nameSize)));
        if (checksum != checksums.end()) {
            uint64_t local = readLittle(zipped, listed + 42, 4);
            if (local == 0xffffffff) {
                // The extra field of sizes gives the offset after those sizes that the record leaves to it.
                for (size_t field = listed + ListedSize + nameSize;
                     field + 4 <= listed + ListedSize + nameSize + extraSize;
                     field += 4 + readLittle(zipped, field + 2, 2)) {
                    if (readLittle(zipped, field, 2) != 1)
                        continue;
                    const size_t sizes = 8 * ((readLittle(zipped, listed + 24, 4) == 0xffffffff) +
                                              (readLittle(zipped, listed + 20, 4) == 0xffffffff));
                    if (!has(field + 4 + sizes, 8))
                        return false;
                    local = readLittle(zipped, field + 4 + sizes, 8);
                }
            }
            if (!signedAs(local, 0x04034b50, LocalSize))
                return false;
            if (readLittle(zipped, listed + 16, 4) != checksum->second)
                damaged.insert(checksum->first);
            writeLittle(zipped, listed + 16, checksum->second);
            writeLittle(zipped, local + 14, checksum->second);
        }
        listed = next;
    }
    return true;
}

/// False for a failure, which libzip tells of by an error code: memory that ran out is thrown as everywhere else.
bool failed(const zip_error_t* error)
{
    const int code = error ? zip_error_code_zip(error) : ZIP_ER_OK;
    if (code == ZIP_ER_MEMORY || (code == ZIP_ER_ZLIB && zip_error_code_system(error) == Z_MEM_ERROR))
        throw std::bad_alloc();
    return false;
}

bool packAll(const std::map<String, std::string>& entries, const std::map<String, StgHeld>& carried,
             std::string& zipped, std::set<String>& damaged, const std::set<String>& stored = {})
{
    zip_error_t error;
    zip_error_init(&error);
    const Source memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    Archive archive(memory ? zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error) : nullptr);
    if (!archive)
        return failed(&error);
    zip_source_keep(memory.get());
    for (const auto& [name, contents] : entries)
        if (!pack(archive.get(), name, contents, !stored.contains(name)))
            return failed(zip_get_error(archive.get()));
    std::map<String, uint32_t> checksums;
    for (const auto& [name, from] : carried) {
        if (!entries.contains(name) && !(from && carry(archive.get(), name, *from, checksums)))
            return failed(zip_get_error(archive.get()));
    }
    if (zip_close(archive.get()) != 0)
        return failed(zip_get_error(archive.get()));
    std::ignore = archive.release();
    if (zip_source_open(memory.get()) != 0 || !readToEnd(zip_source_read, memory.get(), zipped))
        return failed(zip_source_error(memory.get()));
    return setChecksums(zipped, checksums, damaged);
}

/// The entries of a packed container that a reader would refuse for packing too well.
std::set<String> packedBeyondBound(const std::string& zipped)
{
    std::set<String> found;
    zip_error_t error;
    zip_source_t* buffer = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
    const Archive archive(buffer ? zip_open_from_source(buffer, ZIP_RDONLY, &error) : nullptr);
    if (!archive) {
        zip_source_free(buffer);
        return found;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t entry;
        if (zip_stat_index(archive.get(), i, 0, &entry) == 0 && !InflateBound::allows(entry.comp_size, entry.size))
            found.insert(String(entry.name));
    }
    return found;
}

} // namespace

std::string StgFile::takeFailure()
{
    return std::exchange(t_failure, {});
}

Result StgFile::load(const fs::path& file)
{
    t_failure.clear();
    m_entries.clear();
    Archive archive;
    Result result = openArchive(file, archive);
    if (result == Result::Ok)
        result = checkDirectory(archive.get(), file, true);
    for (zip_int64_t i = 0; result == Result::Ok && i < zip_get_num_entries(archive.get(), 0); ++i) {
        const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
        result = name ? unpack(archive.get(), i, m_entries[name]) : Result::WrongFormat;
    }
    if (result != Result::Ok)
        m_entries.clear();
    return result;
}

Result StgFile::check(const fs::path& file, const String& required)
{
    t_failure.clear();
    Archive archive;
    Result result = openArchive(file, archive);
    if (result == Result::Ok)
        result = checkDirectory(archive.get(), file, false);
    if (result == Result::Ok && !required.isEmpty() && zip_name_locate(archive.get(), required.utf8().c_str(), 0) < 0)
        result = Result::WrongFormat;
    return result;
}

Result StgFile::loadElement(const fs::path& file, const String& name, std::string& contents)
{
    t_failure.clear();
    Archive archive;
    if (const Result result = openArchive(file, archive); result != Result::Ok)
        return result;
    const zip_int64_t index = zip_name_locate(archive.get(), name.utf8().c_str(), 0);
    if (index < 0)
        return Result::CannotOpen;
    if (StgReadScope* scope = StgReadScope::of(file)) {
        scope->m_read.insert(name);
        if (const Result counted = countRead(archive.get(), index, file, scope->m_unpacked); counted != Result::Ok)
            return counted;
    }
    return unpack(archive.get(), index, contents);
}

std::vector<String> StgFile::elementNames(const StgHeld& file)
{
    std::vector<String> names;
    for (zip_int64_t i = 0; file && i < zip_get_num_entries(file->archive.get(), 0); ++i) {
        if (const char* name = zip_get_name(file->archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW))
            names.emplace_back(name);
    }
    return names;
}

StgHeld StgFile::hold(const fs::path& file)
{
    if (std::error_code error; !fs::is_regular_file(file, error))
        return nullptr;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    FILE* stream = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (!stream) {
        if (descriptor >= 0)
            ::close(descriptor);
        return nullptr;
    }
    auto held = std::make_shared<StgHeldFile>();
    held->name = file.filename().string();
    held->descriptor = descriptor;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        fstat(descriptor, &held->identity) == 0 ? zip_source_filep_create(stream, 0, -1, &error) : nullptr;
    if (!source) {
        fclose(stream);
        zip_error_fini(&error);
        return nullptr;
    }
    held->archive.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!held->archive) {
        zip_source_free(source);
        return nullptr;
    }
    return held;
}

std::vector<String> StgFile::elementNames(const fs::path& file)
{
    std::vector<String> names;
    Archive archive;
    if (openArchive(file, archive) != Result::Ok)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        if (const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW))
            names.emplace_back(name);
    }
    return names;
}

StgReadScope::StgReadScope(fs::path file) : m_file(std::move(file)), m_outer(std::exchange(t_innermostRead, this)) {}

StgReadScope::~StgReadScope()
{
    t_innermostRead = m_outer;
}

StgReadScope* StgReadScope::of(const fs::path& file)
{
    for (StgReadScope* scope = t_innermostRead; scope; scope = scope->m_outer)
        if (scope->m_file == file)
            return scope;
    return nullptr;
}

void StgReadScope::noteRead(const fs::path& file, const String& name)
{
    if (StgReadScope* scope = of(file))
        scope->m_read.insert(name);
}

void StgReadScope::noteUnread(const fs::path& file, const String& name)
{
    if (StgReadScope* scope = of(file))
        scope->m_read.erase(name);
}

Result StgFile::save(const fs::path& file) const
{
    t_failure.clear();
    for (const auto& [name, contents] : m_entries) {
        if (contents.size() > InflateBound::MostRead) {
            t_failure = InflateBound::refusal(entryNamed(name), contents.size(), contents.size());
            return Result::CannotWrite;
        }
    }
    std::string zipped;
    std::set<String> damaged;
    if (!packAll(m_entries, m_carried, zipped, damaged))
        return Result::CannotWrite;
    // What packs better than a reader takes is stored as it is, so that the file can be read again.
    if (const auto stored = packedBeyondBound(zipped);
        !stored.empty() && !packAll(m_entries, m_carried, zipped, damaged, stored))
        return Result::CannotWrite;
    for (const String& name : damaged)
        log(LogLevel::Warning, entryNamed(name) + " was damaged where it came from, and is kept as it was.");
    return replaceFile(file, std::as_bytes(std::span(zipped)));
}

const std::string* StgFile::findElement(const String& name) const
{
    const auto entry = m_entries.find(name);
    return entry == m_entries.end() ? nullptr : &entry->second;
}

} // namespace Yx
