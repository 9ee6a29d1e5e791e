/*
 * Checks PLY reading on files built in the tests, and binary writing by a round trip. The files go
 * into a temporary folder, a PlySource opens them, and readAll gathers its batches into one list
 * sorted by x. The tests compare that list with exact values, so the points of a file need
 * distinct x. Malformed files must instead throw a PointDataError that names the file and the
 * place.
 */
#include "points/PlyFile.h"
#include "support/MemoryCloud.h"

#include <gmock/gmock.h>

#include <mutex>

namespace Yx {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

const std::string Xyz = "property float x\nproperty float y\nproperty float z\n";
const std::string Ascii = "ply\nformat ascii 1.0\n";
const std::string Binary = "ply\nformat binary_little_endian 1.0\n";

struct Ply : testing::Test {
    TempFolder folder;

    /// By x.
    static std::vector<SourcePoint> readAll(const PointSource& source)
    {
        // The lock allows read() to call back from several threads at once; without it, two
        // inserts into the shared vector could collide.
        std::mutex lock;
        std::vector<SourcePoint> points;
        source.read([&](std::span<const SourcePoint> batch, double) {
            std::scoped_lock guard(lock);
            points.insert(points.end(), batch.begin(), batch.end());
        });
        // Sorting makes the result independent of the order in which batches arrive. Points of
        // equal x would still have no fixed order, as this sort is not stable.
        std::ranges::sort(points, {}, [](const SourcePoint& point) { return point.position.x; });
        return points;
    }
    std::vector<SourcePoint> readText(const std::string& text)
    {
        return readAll(PlySource(folder.write("a.ply", text)));
    }
};

TEST_F(Ply, AsciiSkipsWhatIsNotAVertexAndDropsWhatIsNotFinite)
{
    // The camera's x is its own, beside the vertices' x.
    const auto points = readText("ply\r\nformat ascii 1.0\r\ncomment any\r\n"
                                 "element camera 1\r\nproperty float x\r\n"
                                 "element vertex 4\r\nproperty double z\r\nproperty list uchar int links\r\n"
                                 "property double x\r\nproperty double y\r\n"
                                 "property float red\r\nproperty uchar green\r\nproperty ushort blue\r\n"
                                 "element face 1\r\nproperty list uchar int vertex_indices\r\nend_header\r\n"
                                 "35\r\n"
                                 "3 2 8 9 1 5403700.001 1.0 20 65535\r\n\r\n"
                                 "nan 0 1 1 0 0 0\r\n"
                                 "1e999 0 1 1 0 0 0\r\n"
                                 "-1e-1\t0  +4 5 0.2 300 0\r\n"
                                 "3 0 1 2");
    // Two of the four vertex rows go: the one with nan, and the one with 1e999, which is beyond
    // the range of a double. The blank line does not count as a row.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].position, Vec3d(1.0, 5403700.001, 3.0));
    // Colors scale by their declared type: float 1.0 and ushort 65535 both give 255, while uchar
    // 20 stays 20. In the last row float 0.2 gives 0.2 * 255 = 51, and 300, too large for a uchar,
    // ends at 255.
    EXPECT_EQ(points[0].color, (Rgb8{255, 20, 255}));
    EXPECT_EQ(points[1].position, Vec3d(4.0, 5.0, -0.1));
    EXPECT_EQ(points[1].color, (Rgb8{51, 255, 0}));
}

TEST_F(Ply, BigEndianWithListsBeforeAndWithinTheVertices)
{
    // The suffix s keeps the zero bytes, at which a plain literal would end. After the face's two
    // shorts, the first vertex reads 01 02 = 258, one tag, 3F C0 00 00 = 1.5 and FF = -1; the
    // second reads FF FE = -2, an empty list, 40 00 00 00 = 2 and 5.
    const PlySource source(folder.write("a.ply", "ply\nformat binary_big_endian 1.0\n"
                                                 "element face 1\nproperty list uchar short corners\n"
                                                 "element vertex 2\nproperty short x\nproperty list uchar uchar tags\n"
                                                 "property float y\nproperty char z\nend_header\n"
                                                 "\2aabb"
                                                 "\1\2\1t\x3F\xC0\0\0\xFF"
                                                 "\xFF\xFE\0\x40\0\0\0\5"s));
    const auto points = readAll(source);
    EXPECT_FALSE(source.hasColor());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].position, Vec3d(-2.0, 2.0, 5.0));
    EXPECT_EQ(points[1].position, Vec3d(258.0, 1.5, -1.0));
}

TEST_F(Ply, FilesOfManyBlocksLoseNothingAtTheSeams)
{
    MemoryCloud cloud;
    std::string text = Ascii + "element vertex 150000\n" + Xyz + "end_header\n";
    for (int i = 0; i < 150'000; ++i) {
        // x rises with i, so the sorted result has the cloud's own order. The color carries the
        // low 16 bits of i, for example 44, 1, 3 for i = 300, and so exposes a color that lands on
        // the wrong point.
        cloud.points.push_back({{double(i), 5.4e6 + i * 0.001, 7}, {uint8_t(i), uint8_t(i >> 8), 3}});
        text += std::to_string(i) + " 12345 7" + (i + 1 < 150'000 ? "\n" : "");
    }
    writeBinaryPly(cloud, folder / "b.ply", PlyPrecision::Double);

    const auto same = [](const SourcePoint& a, const SourcePoint& b) {
        return a.position == b.position && a.color == b.color;
    };
    EXPECT_TRUE(std::ranges::equal(readAll(PlySource(folder / "b.ply")), cloud.points, same));
    EXPECT_TRUE(std::ranges::equal(readText(text), cloud.points, [](const SourcePoint& a, const SourcePoint& b) {
        return a.position == Vec3d(b.position.x, 12345.0, 7.0);
    }));
}

TEST_F(Ply, AFaultIsReportedWithItsFileAndPlace)
{
    const std::string two = "element vertex 2\n" + Xyz + "end_header\n";
    // In the truncated binary case the header takes 115 bytes and a record 3 * 4 = 12, so the
    // second record starts at byte 127 and its 11 bytes are one too few. The count of 2^64 - 1
    // would overflow 64 bits once multiplied by the record size. A list length of FF is -1 when
    // read as a char.
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1: it is not a PLY file"},
        {Ascii + "element vertex 2\n" + Xyz, "the header has no end"},
        {Ascii + "element vertex -1\n" + Xyz + "end_header\n", "line 3: the element has no valid count"},
        {Ascii + Xyz + two, "line 3: a property comes before"},
        {Ascii + "element vertex 1\nproperty quad x\nend_header\n", "line 4: the type \"quad\""},
        {Ascii + "element vertex 1\nproperty float x\nend_header\n", "lack x, y or z"},
        // A name that the header gives twice leaves open which of them the records mean.
        {Ascii +
             "element vertex 1\nproperty float x\nproperty float y\nproperty float x\nproperty float z\nend_header\n",
         "line 6: the element \"vertex\" names the property \"x\" twice, first at line 4"},
        {Ascii + "element vertex 1\n" + Xyz + two,
         "line 7: the header names the element \"vertex\" twice, first at line 3"},
        {Ascii + two + "1 2 3\n1 2x 3\n", "line 9: \"2x\" is not a number"},
        {Ascii + two + "1 2\n1 2 3\n", "line 8: a value is missing"},
        {Ascii + two + "1 2 3\n", "line 9: the file ends after 1 of 2"},
        {Binary + two + std::string(23, '\0'), "byte 127: the file ends after 1 of 2"},
        {Binary + "element vertex 18446744073709551615\n" + Xyz + "end_header\n", "the file ends after 0 of"},
        {Binary + "element face 1\nproperty list uint double a\n" + two + "\xFF\xFF\xFF\xFF", "ends after 0 of 1 face"},
        {Binary + "element face 1\nproperty list char int a\n" + two + "\xFF", "a list has no valid length"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_THAT([&] { readText(text); },
                    ThrowsMessage<PointDataError>(AllOf(HasSubstr("a.ply"), HasSubstr(message))));
}

} // namespace
} // namespace Yx
