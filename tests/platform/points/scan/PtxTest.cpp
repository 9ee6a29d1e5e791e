/*
 * Writes small PTX texts into a temporary folder and reads them back, to pin down the accepted
 * syntax, the precision of map coordinates and the wording of errors. Opening yields one scan for
 * each header, and a later call for a grid goes back to the file, so the file has to stay
 * unchanged as long as its scans are in use.
 */
#include "points/scan/Ptx.h"
#include "points/site/SampleSite.h"
#include "support/ScanPoints.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using testing::HasSubstr;
using testing::ThrowsMessage;

const std::string Unplaced = "0 0 0\n1 0 0\n0 1 0\n0 0 1\n";
const std::string Identity = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";

TEST(Ptx, ReadsScansWithTheirPosesColoursAndGaps)
{
    const TempFolder folder;
    // The text mixes line ends, a tab, a plus sign, an exponent, a blank line between scans and a
    // missing last newline, all of which have to pass. Cells at 0 0 0 or with nan are gaps.
    const auto scans = openPtx(folder.write(
        "hall.ptx", "2\r\n2\r\n" + Unplaced + "0 1 0 0\n-1 0 0 0\n0 0 1 0\n10 20 30 1\n" +
                        "1 2 3 0.5 255 128 0\r\n0 0 0 0.5 0 0 0\nnan 1 1 0.5 1 1 1\n+4\t5 6e0 0.5 300 -1 7\n\n" +
                        "1\n2\n" + Unplaced + Identity + "1 0 0 0.25\n2 0 0 7"));
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[1]->header().name, "hall 2");
    // Points are row vectors: the first three matrix rows turn (1, 2, 3) into (-2, 1, 3), and the
    // last row adds (10, 20, 30).
    EXPECT_EQ(scans[0]->header().pose.transformPoint({1, 2, 3}), Point(8, 21, 33));

    const auto colored = scans[0]->readGrid(), grey = scans[1]->readGrid();
    EXPECT_EQ(colored[0].position, Vec3f(1, 2, 3));
    EXPECT_EQ(colored[0].color, (Rgb8{255, 128, 0}));
    EXPECT_FALSE(colored[1].isValid() || colored[2].isValid());
    EXPECT_EQ(colored[3].color, (Rgb8{255, 0, 7}));
    // An intensity of 0.25 gives 63.75, rounded to 64, and 7 is cut to full white.
    EXPECT_EQ(MapColor().getColor(grey[0]), (Rgb8{64, 64, 64}));
    EXPECT_EQ(MapColor().getColor(grey[1]), (Rgb8{255, 255, 255}));
    EXPECT_EQ(pointsOf(ScanPointSource(scans, {})).size(), 4u);
}

TEST(Ptx, MapCoordinatesKeepTheirMillimetresHoweverTheyAreStated)
{
    const std::string scanner = "500000 5400000 300\n1 0 0\n0 1 0\n0 0 1\n",
                      onMap = "500001.001 5400002.002 303.003 1\n";
    const std::string ways[] = {
        scanner + "1 0 0 0\n0 1 0 0\n0 0 1 0\n500000 5400000 300 1\n1.001 2.002 3.003 1\n",
        Unplaced + "2 0 0 0\n0 2 0 0\n0 0 2 0\n500000 5400000 300 1\n0.5005 1.001 1.5015 1\n",
        scanner + Identity + onMap,
        Unplaced + Identity + onMap,
    };
    const TempFolder folder;
    for (const std::string& way : ways) {
        const auto points = pointsOf(ScanPointSource(openPtx(folder.write("map.ptx", "1\n1\n" + way)), {}));
        ASSERT_EQ(points.size(), 1u);
        // A float near 5,400,000 moves in steps of half a metre, so this fails if a northing
        // passes through one before its large part is taken off.
        EXPECT_LT((points[0].position - Point(500001.001, 5400002.002, 303.003)).length(), 1e-5) << way;
    }
}

TEST(Ptx, ErrorsNameTheFileAndTheLine)
{
    const std::string pose = Unplaced + Identity;
    // Blank lines count in the line numbers. The scan of 2000000000 x 2000000000 cells must fail
    // at the end of the file, so the reader cannot reserve room for all its cells first.
    const std::pair<std::string, std::string> cases[] = {
        {"", "bad.ptx cannot be read: it holds no scan"},
        {"ply\n", "bad.ptx cannot be read: line 1: it is not a PTX file"},
        {"\n\n-1 2\n", "bad.ptx cannot be read: line 3: the number of columns or rows"},
        {"2\n-2\n", "line 2: the number of columns or rows"},
        {"1\n1\n0 0 0\n1 0\n", "line 4: 3 numbers"},
        {"1\n1\n" + Unplaced + "1 0 0 0\n1 0 0 0\n0 0 1 0\n0 0 0 1\n1 1 1 1\n",
         "line 10: the scan's matrix is singular"},
        {"2000000000\n2000000000\n" + pose + "1 1 1 1\n", "line 11: the file ends in the middle"},
        {"1\n2\n" + pose + "1 1 1 1\n1 1,5 1 1\n", "line 12: \"1,5\" is not a number"},
        {"1\n2\n" + pose + "1 1 1 1\n1 1 1 1 9", "line 12: \"1 1 1 1 9\" has 5 numbers, where a point needs"},
        {std::string(1'000'000, '1'), "line 1: the line is too long"},
    };
    const TempFolder folder;
    for (const auto& [text, message] : cases) {
        const auto file = folder.write("bad.ptx", text);
        EXPECT_THAT([&] { openPtx(file).front()->readGrid(); }, ThrowsMessage<PointDataError>(HasSubstr(message)));
    }
    EXPECT_THAT([&] { openPtx(folder / "gone.ptx"); }, ThrowsMessage<PointDataError>(HasSubstr("gone.ptx")));
}

TEST(Ptx, LargeScansSurviveWritingAndReading)
{
    const TempFolder folder;
    const auto written = scanSampleSite({.points = 100'000, .stations = 2, .origin = {500'000, 5'400'000, 300}});
    writePtx(folder / "site.ptx", written);
    const auto read = openPtx(folder / "site.ptx");

    ASSERT_EQ(read.size(), 2u);
    // Doubles near 5,400,000 are about 1e-9 apart, so 1e-8 leaves the pose some ten steps of
    // rounding.
    EXPECT_LT((read[1]->header().pose.transformPoint({9, 9, 9}) - written[1]->header().pose.transformPoint({9, 9, 9}))
                  .length(),
              1e-8);
    EXPECT_TRUE(std::ranges::equal(read[1]->readGrid(), written[1]->readGrid(), [](const ScanPt& a, const ScanPt& b) {
        return (a.position - b.position).length() < 1e-4 && a.color == b.color && a.isValid() == b.isValid();
    }));

    folder.write("site.ptx", "something else");
    EXPECT_THAT([&] { read[0]->readGrid(); }, ThrowsMessage<PointDataError>(HasSubstr("has changed")));
}

} // namespace
} // namespace Yx
