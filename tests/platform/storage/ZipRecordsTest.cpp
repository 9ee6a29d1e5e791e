/*
 * Checks the reading of zip directories into records and the joining of further entries to a
 * container's archive, with libzip to compare against. One test adds 70,000 entries of its own
 * making; the other two go through archives that a Python script writes once per run. For these,
 * two lists of entries are compared: libzip's against the records', or the original's against the
 * copy's. Packed bytes are compared as they stand, so those two tests neither unpack nor decrypt
 * an entry.
 */
#include "storage/ZipRecords.h"
#include "storage/StgFile.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>

namespace Yx {
namespace {

// The contents go in unpacked, so both sizes are the same number. Fields not set here keep the
// defaults of ZipRecord.
ZipRecord storedRecord(std::string name, const std::string& contents)
{
    ZipRecord record;
    record.name = std::move(name);
    record.checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(contents.data()), uInt(contents.size())));
    record.packedSize = record.size = contents.size();
    return record;
}

TEST(ZipRecords, MoreEntriesThanAPlainDirectoryCountsAreJoinedAndReadBack)
{
    TempFolder folder;
    StgFile container;
    container.setElement("Model", "the model");
    const auto first = folder / "first.zip";
    ASSERT_EQ(container.save(first), Result::Ok);
    std::ifstream in(first, std::ios::binary);
    const std::string archive{std::istreambuf_iterator<char>(in), {}};

    // Beyond 65,535 entries the directory's end takes the records of zip64.
    constexpr int Added = 70'000;
    // All strings are made before the first add, so no growth of the vector moves one that the
    // join has been given.
    std::vector<std::string> contents;
    for (int i = 0; i < Added; ++i)
        contents.push_back("entry " + std::to_string(i));
    ZipJoin joined(archive);
    ASSERT_TRUE(joined);
    for (int i = 0; i < Added; ++i)
        joined.add(storedRecord("e" + std::to_string(i), contents[size_t(i)]), contents[size_t(i)]);
    // The stream lives in a block of its own, which closes it and so writes out its buffer before
    // the file is read back.
    const auto file = folder / "joined.zip";
    {
        std::ofstream out(file, std::ios::binary);
        for (const auto& piece : joined.pieces())
            out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
    }

    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the directory and refuse the file
    // if they disagree, so opening it is a check in itself.
    zip_t* read = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_TRUE(read) << error;
    // The container's own entry comes on top, which makes 70,001. A count cut to 16 bits would be
    // 70,001 - 65,536 = 4,465.
    EXPECT_EQ(zip_get_num_entries(read, 0), Added + 1);
    zip_discard(read);
    for (const char* name : {"Model", "e0", "e69999"}) {
        std::string unpacked;
        ASSERT_EQ(StgFile::loadElement(file, name, unpacked), Result::Ok) << name;
        // Skipping the first letter turns "e69999" into "69999", which gives the contents "entry
        // 69999" that were added under that name.
        EXPECT_EQ(unpacked, name == std::string("Model") ? "the model" : "entry " + std::string(name + 1));
    }
}

/// Zip files as other programs write them, in a folder for all tests of the run: the script names each by the way it
/// was written. Those whose names start with "zip " come from the zip tool.
const std::filesystem::path& zipsOfOtherTools()
{
    static const TempFolder folder;
    // The script runs once, on the first call, when the folder declared above it already exists.
    // The single quotes keep a path with spaces together as one argument. ZIP_WRITER has to be a
    // string literal, as it is joined to its neighbours at compile time.
    static const bool written =
        std::system(("/usr/bin/python3 " ZIP_WRITER " '" + folder.path().string() + "'").c_str()) == 0;
    // The kept outcome is checked on each call, so a failed script shows in every test that asks
    // for the files, not just in the first.
    EXPECT_TRUE(written) << "The script that writes the zip files failed.";
    return folder.path();
}

// The names must match those that the script writes. 65,535 is the largest number that a plain
// directory's 16-bit count holds and also the mark that sends a reader to the zip64 records, hence
// an archive on each side of that step.
const char* const WrittenByPython[] = {"stored.zip",
                                       "deflated.zip",
                                       "bzip2.zip",
                                       "lzma.zip",
                                       "empty.zip",
                                       "folders.zip",
                                       "comments and extra fields.zip",
                                       "zip64 local headers.zip",
                                       "descriptors stored.zip",
                                       "descriptors deflated.zip",
                                       "names in UTF-8.zip",
                                       "names in CP437.zip",
                                       "one name twice.zip",
                                       "CP437 beside UTF-8.zip",
                                       "65535 entries.zip",
                                       "65536 entries.zip",
                                       "after other bytes.zip"};
const char* const WrittenByZipTool[] = {"zip stored.zip",
                                        "zip deflated.zip",
                                        "zip forced zip64.zip",
                                        "zip encrypted.zip",
                                        "zip comment.zip",
                                        "zip to a pipe.zip",
                                        "zip adjusted after other bytes.zip"};

std::vector<std::filesystem::path> zipFilesOfOtherTools()
{
    std::vector<std::filesystem::path> files;
    for (const char* name : WrittenByPython)
        files.push_back(zipsOfOtherTools() / name);
    for (const char* name : WrittenByZipTool)
        files.push_back(zipsOfOtherTools() / name);
    return files;
}

// A file that can't be opened gives an empty string.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The reader refers to the string and doesn't copy it, so the string must outlive the reader.
ZipReader readerOf(const std::string& bytes)
{
    return [&bytes](uint64_t at, std::span<char> into) {
        // The offset is checked first, as the subtraction would otherwise wrap round to a huge
        // number. With 10 bytes, 3 at offset 8 are refused because 3 > 2, while 0 at offset 10 are
        // granted.
        if (at > bytes.size() || into.size() > bytes.size() - at)
            return false;
        std::ranges::copy(std::string_view(bytes).substr(size_t(at), into.size()), into.begin());
        return true;
    };
}

/// An entry as libzip reads it: its name's bytes, sizes, checksum, method and the bytes that it is packed to.
struct AsLibzipReadsIt {
    std::string name, packed;
    uint64_t packedSize = 0, size = 0;
    uint32_t checksum = 0;
    uint16_t method = 0;
    bool encrypted = false;
    bool operator==(const AsLibzipReadsIt&) const = default;
};

// Gives nullopt if libzip can't open the file, but an empty list for an archive without entries. A
// failed read of an entry's bytes is reported to the running test and the loop goes on.
std::optional<std::vector<AsLibzipReadsIt>> readByLibzip(const std::filesystem::path& file)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    std::vector<AsLibzipReadsIt> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        // ZIP_FL_ENC_RAW gives the name's bytes as stored. Without it libzip would convert a CP437
        // name to UTF-8, and it would no longer equal the bytes in the record.
        EXPECT_EQ(zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat), 0);
        AsLibzipReadsIt& entry = entries.emplace_back();
        // The name in stat belongs to the archive, so it is copied before zip_discard frees it.
        entry.name = stat.name;
        entry.packedSize = stat.comp_size;
        entry.size = stat.size;
        entry.checksum = stat.crc;
        entry.method = stat.comp_method;
        entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
        entry.packed.resize(stat.comp_size);
        // The flags ask for the bytes without unpacking or decrypting, so no password is needed
        // and the entry's method doesn't matter.
        zip_file_t* packed = zip_fopen_index(archive, zip_uint64_t(i), ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
        EXPECT_TRUE(packed && zip_fread(packed, entry.packed.data(), stat.comp_size) == zip_int64_t(stat.comp_size))
            << entry.name;
        if (packed)
            zip_fclose(packed);
    }
    zip_discard(archive);
    return entries;
}

/// The same entries as the records state them, with the bytes found where the records place them.
std::optional<std::vector<AsLibzipReadsIt>> readByRecords(const std::string& bytes)
{
    const auto records = readZipRecords(readerOf(bytes), bytes.size());
    if (!records)
        return std::nullopt;
    std::vector<AsLibzipReadsIt> entries;
    for (const ZipRecord& record : *records) {
        // The values follow the order of the struct's fields; the two sizes have the same type, so
        // swapping them would still compile. Bit 0 of the flags marks an encrypted entry in the
        // zip format. If fewer than packedSize bytes are left at dataAt, substr returns a shorter
        // string, which then differs from libzip's.
        entries.push_back({record.name, bytes.substr(size_t(record.dataAt), size_t(record.packedSize)),
                           record.packedSize, record.size, record.checksum, record.method, (record.flags & 1) != 0});
    }
    return entries;
}

TEST(ZipRecords, ReadAFileOfAnotherToolAsLibzipReadsIt)
{
    for (const auto& file : zipFilesOfOtherTools()) {
        SCOPED_TRACE(file.filename());
        const auto byLibzip = readByLibzip(file);
        const auto byRecords = readByRecords(contentsOf(file));
        if (!byLibzip || !byRecords) {
            ADD_FAILURE() << (byLibzip ? "The records are refused" : "libzip refuses the file");
            continue;
        }
        EXPECT_EQ(byRecords->size(), byLibzip->size());
        // The loop stops at the shorter list, so a differing count is reported above and the
        // shared entries are still compared. EXPECT_TRUE keeps the packed bytes out of the
        // message, which names the index and the entry instead.
        for (size_t i = 0; i < std::min(byLibzip->size(), byRecords->size()); ++i)
            EXPECT_TRUE((*byRecords)[i] == (*byLibzip)[i]) << i << ": " << (*byLibzip)[i].name;
    }
}

TEST(ZipRecords, AnEntryOfAnotherToolCopiedByItsRecordReadsInLibzipAsItWas)
{
    TempFolder folder;
    StgFile container;
    container.setElement("Model", "the model");
    ASSERT_EQ(container.save(folder / "own.zip"), Result::Ok);
    const std::string own = contentsOf(folder / "own.zip");
    for (const auto& file : zipFilesOfOtherTools()) {
        SCOPED_TRACE(file.filename());
        const std::string bytes = contentsOf(file);
        const auto records = readZipRecords(readerOf(bytes), bytes.size());
        if (!records) {
            ADD_FAILURE() << "The records are refused";
            continue;
        }
        ZipJoin joined(own);
        for (const ZipRecord& record : *records)
            joined.add(record, std::string_view(bytes).substr(size_t(record.dataAt), size_t(record.packedSize)));
        // Each round writes over the copy of the round before, since opening an ofstream empties
        // the file.
        const auto copy = folder / "copy.zip";
        {
            std::ofstream out(copy, std::ios::binary);
            for (const auto& piece : joined.pieces())
                out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
        }
        auto copied = readByLibzip(copy);
        const auto original = readByLibzip(file);
        ASSERT_TRUE(copied && original);
        // Less the entry of the container that they join.
        copied->erase(copied->begin());
        // Vectors compare in order, so the copy must keep the sequence of the entries, and two
        // entries of one name must both be there.
        EXPECT_TRUE(*copied == *original);
    }
}

} // namespace
} // namespace Yx
