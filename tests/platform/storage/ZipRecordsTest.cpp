#include "storage/ZipRecords.h"
#include "storage/StgFile.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <zip.h>
#include <zlib.h>

#include <fstream>

namespace Yx {
namespace {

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
    std::vector<std::string> contents;
    for (int i = 0; i < Added; ++i)
        contents.push_back("entry " + std::to_string(i));
    ZipJoin joined(archive);
    ASSERT_TRUE(joined);
    for (int i = 0; i < Added; ++i)
        joined.add(storedRecord("e" + std::to_string(i), contents[size_t(i)]), contents[size_t(i)]);
    const auto file = folder / "joined.zip";
    {
        std::ofstream out(file, std::ios::binary);
        for (const auto& piece : joined.pieces())
            out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
    }

    int error = 0;
    zip_t* read = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(zip_get_num_entries(read, 0), Added + 1);
    zip_discard(read);
    for (const char* name : {"Model", "e0", "e69999"}) {
        std::string unpacked;
        ASSERT_EQ(StgFile::loadElement(file, name, unpacked), Result::Ok) << name;
        EXPECT_EQ(unpacked, name == std::string("Model") ? "the model" : "entry " + std::string(name + 1));
    }
}

} // namespace
} // namespace Yx
