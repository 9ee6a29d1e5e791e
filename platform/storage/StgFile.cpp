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
#include <ctime>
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

/// A file opened for reading at offsets, for as long as it lives.
class OpenedFile {
public:
    explicit OpenedFile(const fs::path& file) : m_descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat status;
        if (m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode))
            m_size = uint64_t(status.st_size);
    }
    OpenedFile(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    explicit operator bool() const { return m_size.has_value(); }
    uint64_t size() const { return m_size.value_or(0); }

    bool read(uint64_t at, std::span<char> into) const
    {
        for (size_t done = 0; done < into.size();) {
            const ssize_t count = ::pread(m_descriptor, into.data() + done, into.size() - done, off_t(at + done));
            if (count > 0)
                done += size_t(count);
            else if (count == 0 || errno != EINTR)
                return false;
        }
        return true;
    }
    ZipReader reader() const
    {
        return [this](uint64_t at, std::span<char> into) { return read(at, into); };
    }

private:
    int m_descriptor;
    std::optional<uint64_t> m_size;
};

/// The records of the entries, in the order in which the archive numbers them; nothing where they do not agree with
/// what the archive read, as when the file has changed in between.
std::optional<std::vector<ZipRecord>> recordsOf(zip_t* archive, const OpenedFile& file)
{
    auto records = file ? readZipRecords(file.reader(), file.size()) : std::nullopt;
    if (!records || records->size() != uint64_t(zip_get_num_entries(archive, 0)))
        return std::nullopt;
    for (size_t i = 0; i < records->size(); ++i) {
        zip_stat_t entry;
        const ZipRecord& record = (*records)[i];
        if (zip_stat_index(archive, i, 0, &entry) != 0 || entry.comp_size != record.packedSize ||
            entry.size != record.size || entry.crc != record.checksum)
            return std::nullopt;
    }
    return records;
}

/// Each entry is bounded, and so is their sum, as if the file were one entry: many entries that each keep within the
/// bound could otherwise add up to any size.
Result checkUnpacking(zip_t* archive, uint64_t fileSize)
{
    uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t entry;
        if (zip_stat_index(archive, i, 0, &entry) != 0)
            return Result::WrongFormat;
        if (!InflateBound::allows(entry.comp_size, entry.size)) {
            t_failure = InflateBound::refusal(entryNamed(entry.name), entry.comp_size, entry.size);
            return Result::OutOfRange;
        }
        unpacked += std::min<uint64_t>(entry.size, InflateBound::MostRead);
    }
    if (!InflateBound::allows(fileSize, unpacked)) {
        // The refusal follows the file's name, so it does not name the file again.
        t_failure = InflateBound::refusal("The file", fileSize, unpacked);
        return Result::OutOfRange;
    }
    return Result::Ok;
}

std::string twoOfOneName(std::string_view name)
{
    return "Two of its entries have the name \"" + std::string(name) + "\", and which of them is meant is not known.";
}

/// Of the entries that are read, which must each be the only one of their name: which one was meant is not known.
/// What nothing reads may bear any name twice, as another program's entries do, in two encodings or in one.
Result checkOnlyOne(zip_t* archive, zip_uint64_t index)
{
    const std::string_view name = zip_get_name(archive, index, 0);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const char* other = zip_get_name(archive, zip_uint64_t(i), 0);
        if (zip_uint64_t(i) != index && other && other == name) {
            t_failure = twoOfOneName(name);
            return Result::WrongFormat;
        }
    }
    return Result::Ok;
}

/// Adds `bytes` to `unpacked`, which bounds all that is read of the file together.
Result countRead(uint64_t bytes, const fs::path& file, uint64_t& unpacked)
{
    std::error_code error;
    const uint64_t fileSize = fs::file_size(file, error);
    if (error)
        return Result::WrongFormat;
    const uint64_t total = unpacked + std::min<uint64_t>(bytes, InflateBound::MostRead);
    if (!InflateBound::allows(fileSize, total)) {
        t_failure = InflateBound::refusal("What is read of the file", fileSize, total);
        return Result::OutOfRange;
    }
    unpacked = total;
    return Result::Ok;
}

/// Opens the archive, and reads its records through `bytes`, which must agree with what the archive reads: no two
/// entries share their packed bytes, and each local header repeats its entry's name, which no checksum covers.
Result openArchive(const fs::path& file, Archive& archive, const OpenedFile& bytes, std::vector<ZipRecord>& records)
{
    if (std::error_code error; !fs::is_regular_file(file, error))
        return Result::CannotOpen;
    // Not with the consistency check of libzip, which refuses names that stand twice; the records check the rest.
    int error = ZIP_ER_OK;
    archive.reset(zip_open(file.c_str(), ZIP_RDONLY, &error));
    // A model file that has lost its end is damaged; one that does not start as a zip file is something else.
    if (error == ZIP_ER_NOZIP && !startsAsAZipFile(file)) {
        t_failure = notAFileOf("Yxmod model");
        t_failure = char(std::toupper(static_cast<unsigned char>(t_failure[0]))) + t_failure.substr(1) + ".";
    } else if (error == ZIP_ER_NOZIP) {
        t_failure = "It breaks off before its end, where the directory of its entries would be.";
    } else if (error == ZIP_ER_INCONS) {
        t_failure = "What the directory of its entries says of them is not what they are.";
    }
    if (!archive)
        return error == ZIP_ER_OPEN ? Result::CannotOpen : Result::WrongFormat;
    auto read = recordsOf(archive.get(), bytes);
    if (!read)
        return Result::WrongFormat;
    records = std::move(*read);
    return Result::Ok;
}

Result openArchive(const fs::path& file, Archive& archive)
{
    const OpenedFile bytes(file);
    std::vector<ZipRecord> records;
    return openArchive(file, archive, bytes, records);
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

/// Whether the entry can be unpacked here, and within the bound.
Result checkUnpackable(const zip_stat_t& entry)
{
    // Other methods can blow a few bytes up to any size.
    if (entry.comp_method != ZIP_CM_STORE && entry.comp_method != ZIP_CM_DEFLATE) {
        t_failure = entryNamed(entry.name) + " is packed by a method that is not read here.";
        return Result::WrongFormat;
    }
    if (entry.encryption_method != ZIP_EM_NONE) {
        t_failure = entryNamed(entry.name) + " is encrypted.";
        return Result::WrongFormat;
    }
    if (!InflateBound::allows(entry.comp_size, entry.size)) {
        t_failure = InflateBound::refusal(entryNamed(entry.name), entry.comp_size, entry.size);
        return Result::OutOfRange;
    }
    return Result::Ok;
}

Result unpack(zip_t* archive, zip_uint64_t index, std::string& contents)
{
    zip_stat_t entry;
    if (zip_stat_index(archive, index, 0, &entry) != 0)
        return Result::WrongFormat;
    if (const Result unpackable = checkUnpackable(entry); unpackable != Result::Ok)
        return unpackable;
    // The size is bounded now, and an entry that brings more than it says is damaged.
    contents.reserve(entry.size);
    const Owned<zip_file_t, zip_fclose> stream(zip_fopen_index(archive, index, 0));
    const bool whole =
        stream && readToEnd(zip_fread, stream.get(), contents, entry.size) && contents.size() == entry.size;
    return whole ? Result::Ok : Result::StreamError;
}

bool pack(zip_t* archive, const String& name, const std::string& contents, bool deflated, std::optional<ZipStamp> stamp)
{
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.utf8().c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const zip_int32_t method = deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (stamp && zip_file_set_dostime(archive, zip_uint64_t(index), stamp->time, stamp->date, 0) != 0)
        return false;
    return zip_set_file_compression(archive, zip_uint64_t(index), method, deflated ? CompressionLevel : 0) == 0;
}

/// False for a failure, which libzip tells of by an error code: memory that ran out is thrown as everywhere else.
bool failed(const zip_error_t* error)
{
    const int code = error ? zip_error_code_zip(error) : ZIP_ER_OK;
    if (code == ZIP_ER_MEMORY || (code == ZIP_ER_ZLIB && zip_error_code_system(error) == Z_MEM_ERROR))
        throw std::bad_alloc();
    return false;
}

bool packAll(const std::map<String, std::string>& entries, std::optional<ZipStamp> stamp, std::string& zipped,
             const std::set<String>& stored = {})
{
    zip_error_t error;
    zip_error_init(&error);
    const Source memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    Archive archive(memory ? zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error) : nullptr);
    if (!archive)
        return failed(&error);
    zip_source_keep(memory.get());
    for (const auto& [name, contents] : entries)
        if (!pack(archive.get(), name, contents, !stored.contains(name), stamp))
            return failed(zip_get_error(archive.get()));
    if (zip_close(archive.get()) != 0)
        return failed(zip_get_error(archive.get()));
    std::ignore = archive.release();
    if (zip_source_open(memory.get()) != 0 || !readToEnd(zip_source_read, memory.get(), zipped))
        return failed(zip_source_error(memory.get()));
    return true;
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

/// Its name's bytes change as they do for an entry of a name that the model keeps already.
void renameAsKept(StgKeptEntry& entry, const std::map<String, String>& keptAs)
{
    const auto renamed = keptAs.find(entry.key);
    if (renamed == keptAs.end())
        return;
    entry.key = renamed->second;
    entry.record.name = renamed->second.utf8();
}

} // namespace

ZipStamp ZipStamp::of(std::chrono::system_clock::time_point moment)
{
    constexpr int FirstYear = 1980, LastYear = FirstYear + 127;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < FirstYear)
        return {0, uint16_t(1 << 5 | 1)};
    if (local.tm_year + 1900 > LastYear)
        return {uint16_t(23 << 11 | 59 << 5 | 29), uint16_t(127 << 9 | 12 << 5 | 31)};
    return {uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2),
            uint16_t((local.tm_year + 1900 - FirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}

StgKept renamedEntry(const StgKept& entry, const std::function<bool(const String&)>& taken)
{
    for (int number = 2;; ++number) {
        const std::string suffix = " " + std::to_string(number);
        auto renamed = std::make_shared<StgKeptEntry>(*entry);
        renamed->key = entry->key + suffix;
        renamed->record.name += suffix;
        if (renamed->record.name.size() > std::numeric_limits<uint16_t>::max())
            return nullptr;
        if (!taken(renamed->key))
            return renamed;
    }
}

void StgFile::keepElement(StgKept entry)
{
    if (m_kept.contains(entry->key))
        entry = renamedEntry(entry, [&](const String& name) { return m_kept.contains(name); });
    if (!entry) {
        log(LogLevel::Warning, "An entry whose name is too long to tell it from another of its name is left out.");
        return;
    }
    m_kept.emplace(entry->key, std::move(entry));
}

std::string StgFile::takeFailure()
{
    return std::exchange(t_failure, {});
}

Result StgFile::load(const fs::path& file)
{
    t_failure.clear();
    m_entries.clear();
    Archive archive;
    const OpenedFile bytes(file);
    std::vector<ZipRecord> records;
    Result result = openArchive(file, archive, bytes, records);
    if (result == Result::Ok)
        result = checkUnpacking(archive.get(), bytes.size());
    for (zip_int64_t i = 0; result == Result::Ok && i < zip_get_num_entries(archive.get(), 0); ++i) {
        const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
        if (!name || m_entries.contains(name)) {
            t_failure = twoOfOneName(name ? name : "");
            result = Result::WrongFormat;
        } else {
            result = unpack(archive.get(), i, m_entries[name]);
        }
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
    if (result != Result::Ok || required.isEmpty())
        return result;
    const zip_int64_t index = zip_name_locate(archive.get(), required.utf8().c_str(), 0);
    return index < 0 ? Result::WrongFormat : checkOnlyOne(archive.get(), zip_uint64_t(index));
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
    if (const Result result = checkOnlyOne(archive.get(), zip_uint64_t(index)); result != Result::Ok)
        return result;
    if (StgReadScope* scope = StgReadScope::of(file)) {
        scope->m_read.insert(name);
        zip_stat_t entry;
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &entry) != 0)
            return Result::WrongFormat;
        // What is said of the entry itself comes first.
        if (const Result unpackable = checkUnpackable(entry); unpackable != Result::Ok)
            return unpackable;
        if (const Result counted = countRead(entry.size, file, scope->m_unpacked); counted != Result::Ok)
            return counted;
    }
    return unpack(archive.get(), index, contents);
}

Result StgFile::takeAside(const fs::path& file, const std::set<String>& except, std::vector<StgKept>& kept)
{
    t_failure.clear();
    std::vector<String> leftOut;
    std::string why;
    const auto leaveOut = [&](const String& name, std::string reason) {
        leftOut.push_back(name);
        if (why.empty())
            why = std::move(reason);
    };
    Archive archive;
    // The bytes come through one descriptor, from the file whose records these are.
    const OpenedFile bytes(file);
    std::vector<ZipRecord> records;
    if (openArchive(file, archive, bytes, records) != Result::Ok) {
        t_failure = fileNamed(file) + " has changed since it was read, so what nothing read of it cannot be kept.";
        return Result::NoUsableData;
    }
    StgReadScope* scope = StgReadScope::of(file);
    // Nothing is unpacked, so nothing counts against what the load unpacks: the packed bytes take no more memory than
    // the file has bytes.
    for (size_t i = 0; i < records.size(); ++i) {
        // As the archive is asked for it, which is not always its bytes: those may be in another encoding.
        const char* key = zip_get_name(archive.get(), i, 0);
        if (!key || except.contains(String(key)))
            continue;
        const ZipRecord& record = records[i];
        auto entry = std::make_shared<StgKeptEntry>(String(key), record, std::string(record.packedSize, '\0'));
        if (!bytes.read(record.dataAt, entry->packed)) {
            leaveOut(key, fileNamed(file) + " cannot be read where they lie.");
            continue;
        }
        if (scope)
            renameAsKept(*entry, scope->m_keptAs);
        kept.push_back(std::move(entry));
    }
    if (leftOut.empty())
        return Result::Ok;
    std::string names;
    for (const String& name : leftOut)
        names += (names.empty() ? "\"" : ", \"") + name.utf8() + "\"";
    t_failure = (leftOut.size() == 1 ? "The entry " : "The entries ") + names + " of the file \"" +
                file.filename().string() + "\", which nothing here reads, cannot be kept by a save. " + why;
    return Result::NoUsableData;
}

std::optional<ZipStamp> StgFile::stampOf(const fs::path& file, const String& name)
{
    Archive archive;
    const OpenedFile bytes(file);
    std::vector<ZipRecord> records;
    if (openArchive(file, archive, bytes, records) != Result::Ok)
        return std::nullopt;
    const zip_int64_t index = zip_name_locate(archive.get(), name.utf8().c_str(), 0);
    if (index < 0 || size_t(index) >= records.size())
        return std::nullopt;
    return ZipStamp{records[size_t(index)].time, records[size_t(index)].date};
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

void StgReadScope::noteUnread(const fs::path& file, const String& name, const String& keptAs)
{
    StgReadScope* scope = of(file);
    if (!scope)
        return;
    scope->m_read.erase(name);
    if (!keptAs.isEmpty() && keptAs != name)
        scope->m_keptAs.insert_or_assign(name, keptAs);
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
    if (!packAll(m_entries, m_stamp, zipped))
        return Result::CannotWrite;
    // What packs better than a reader takes is stored as it is, so that the file can be read again.
    if (const auto stored = packedBeyondBound(zipped); !stored.empty() && !packAll(m_entries, m_stamp, zipped, stored))
        return Result::CannotWrite;
    if (std::ranges::all_of(m_kept, [&](const auto& kept) { return m_entries.contains(kept.first); }))
        return replaceFile(file, std::as_bytes(std::span(zipped)));

    // The kept entries follow as they were packed, without a copy of their bytes.
    ZipJoin joined(zipped);
    if (!joined)
        return Result::CannotWrite;
    for (const auto& [name, kept] : m_kept) {
        if (!m_entries.contains(name))
            joined.add(kept->record, kept->packed);
    }
    return replaceFile(file, joined.pieces());
}

const std::string* StgFile::findElement(const String& name) const
{
    const auto entry = m_entries.find(name);
    return entry == m_entries.end() ? nullptr : &entry->second;
}

} // namespace Yx
