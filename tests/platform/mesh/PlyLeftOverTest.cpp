/*
 * Writes small PLY files with and without data beyond what their header counts, and checks that
 * the point cloud reader and the mesh importer describe the surplus alike. The header and record
 * strings below are joined into whole files, and leftOverTold brings each reader's answer to the
 * same bare form. The strings build on one another and are initialised from top to bottom, so
 * their order matters.
 */
#include "mesh/Trigon.h"
#include "points/PlyFile.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstring>

namespace Yx {
namespace {

/// Three vertices and the face that joins them, and what may follow them.
const std::string Header = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                           "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
const std::string AsciiHeader = "ply\nformat ascii 1.0\n" + Header;
const std::string BinaryHeader = "ply\nformat binary_little_endian 1.0\n" + Header;
const std::string AsciiRecords = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

// Appends the values in the memory order of the machine, which fits the header's little-endian
// format on a little-endian one.
template <class T>
std::string bytesOf(std::initializer_list<T> values)
{
    std::string bytes;
    for (const T value : values) {
        const auto raw = std::bit_cast<std::array<char, sizeof(T)>>(value);
        bytes.append(raw.begin(), raw.end());
    }
    return bytes;
}

// One byte for the number of corners and three indices of 4 bytes, 13 bytes together.
std::string binaryFace()
{
    return std::string(1, char(3)) + bytesOf<int32_t>({0, 1, 2});
}

const std::string BinaryRecords = bytesOf<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}) + binaryFace();

enum class Reader { CloudAfterItsRead, CloudUnread, Mesh };

std::string nameOf(Reader reader)
{
    // Indexed by the enumerator's value, so the names have to keep the order of Reader.
    constexpr const char* Names[] = {"CloudAfterItsRead", "CloudUnread", "Mesh"};
    return Names[int(reader)];
}

/// What the reader tells of what follows the records: the description alone, or empty.
std::string leftOverTold(Reader reader, const std::filesystem::path& file)
{
    if (reader == Reader::Mesh) {
        const Trigon::ImportResult read = Trigon::importMesh(Trigon::Format::Ply, file);
        EXPECT_TRUE(read.error.isEmpty()) << read.error;
        EXPECT_EQ(read.meshes.size(), 1u);
        const std::string sentence = read.leftOut.utf8();
        // The importer wraps the description in a sentence. Its fixed beginning and end are
        // checked and cut off, which leaves the words that the point reader gives.
        const std::string before = "The mesh shows the records that its header counts, not ",
                          after = ", which the header does not count.";
        if (sentence.empty())
            return {};
        EXPECT_TRUE(sentence.starts_with(before) && sentence.ends_with(after)) << sentence;
        return sentence.substr(before.size(), sentence.size() - before.size() - after.size());
    }
    const PlySource points(file);
    // The points themselves are dropped. What matters is that leftOver gives the same answer with
    // and without a read before it.
    if (reader == Reader::CloudAfterItsRead)
        points.read([](std::span<const SourcePoint>, double) {});
    return points.leftOver();
}

struct Row {
    std::string name;
    std::string contents;
    std::string told;
};

/// Every PLY reader of the program tells the records beyond its header's count, in the same words, whether or not the
/// points were read before.
TEST(PlyReaders, TellTheRecordsThatFollowThoseThatTheHeaderCountsInTheSameWords)
{
    // Bytes are counted from 0, so the first surplus byte has the number of the bytes before it:
    // the header, 36 bytes of coordinates and 13 of the face.
    const uint64_t binaryEnd = BinaryHeader.size() + BinaryRecords.size();
    // Blank lines are no records: they tell nothing when they stand alone, and between two surplus
    // lines, 14 and 16, they are not counted. The cut-off binary face keeps its count byte and
    // first index, 5 bytes.
    const Row rows[] = {
        {"ascii exact", AsciiHeader + AsciiRecords, ""},
        {"ascii exact with blank lines", AsciiHeader + AsciiRecords + "\n  \n", ""},
        {"ascii one more record", AsciiHeader + AsciiRecords + "3 0 2 1\n", "line 14, \"3 0 2 1\""},
        {"ascii a partial record", AsciiHeader + AsciiRecords + "3 0", "line 14, \"3 0\""},
        {"ascii two more", AsciiHeader + AsciiRecords + "3 0 2 1\n\n3 1 2 0\n",
         "the 2 lines from line 14, \"3 0 2 1\", on"},
        {"binary exact", BinaryHeader + BinaryRecords, ""},
        {"binary one more record", BinaryHeader + BinaryRecords + binaryFace(),
         "the 13 bytes from byte " + std::to_string(binaryEnd) + " on"},
        {"binary a partial record", BinaryHeader + BinaryRecords + binaryFace().substr(0, 5),
         "the 5 bytes from byte " + std::to_string(binaryEnd) + " on"},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        // The same file is written over for each row, and each reader opens it afresh.
        const auto file = folder.write("mesh.ply", row.contents);
        for (const Reader reader : {Reader::CloudAfterItsRead, Reader::CloudUnread, Reader::Mesh})
            EXPECT_EQ(leftOverTold(reader, file), row.told) << row.name << ", " << nameOf(reader);
    }
}

} // namespace
} // namespace Yx
