// The panel's renderer by itself: what a page may read, and what a page that asks too much leaves of it.

#include "base/Log.h"
#include "support/TempFolder.h"
#include "vr/html/OffscreenHTML.h"

#include <gmock/gmock.h>
#include <opencv2/imgcodecs.hpp>

namespace Yx {
namespace {

using Kw_1_1::LogLevel;
using Kw_1_1::LogListener;
using Color = std::array<int, 3>;

/// A page in a folder of its own, inside a folder that holds what the page must not reach.
class PanelPage : public testing::Test {
protected:
    // `outside` and `pages` are set up before this body runs. create_directory makes only the last
    // level of a path, so it relies on `outside` being on disk already.
    PanelPage() { std::filesystem::create_directory(pages); }

    // Puts the html in `pages`, builds a panel on it and returns once the panel is idle, so a test
    // can check colours and log lines straight away. A second call would replace the panel, while
    // `logged` keeps its lines.
    void show(const std::string& html)
    {
        // The unnamed stream is closed at the end of this statement, so the whole page is on disk
        // before the panel is given its path.
        std::ofstream(pages / "vr.html") << html;
        panel.emplace(pages / "vr.html");
        panel->setOnPaintCallback([this](const unsigned char* pixels, int width, int height) {
            const std::scoped_lock lock(mutex);
            // Each paint replaces the picture before it. The copy lets colorAt read the pixels
            // after the callback has returned, and the cast comes first so that the product is
            // formed in size_t.
            picture.assign(pixels, pixels + size_t(width) * height * 4);
        });
        panel->waitUntilIdle();
    }

    // Reads red, green and blue of a four-byte pixel and drops the fourth byte. Pixel (10, 300)
    // starts at byte (300 * Width + 10) * 4. An index past the picture's end, or no picture yet,
    // makes at() throw; x has to stay below Width, or the index runs on into the next row.
    Color colorAt(int x, int y)
    {
        const std::scoped_lock lock(mutex);
        const unsigned char* pixel = &picture.at((size_t(y) * OffscreenHTML::Width + x) * 4);
        return {pixel[0], pixel[1], pixel[2]};
    }

    // Counts lines that contain the text, not occurrences within a line. The count covers
    // everything logged since the fixture was built, so later checks in a test include the earlier
    // lines.
    size_t countLogged(std::string_view text)
    {
        const std::scoped_lock lock(mutex);
        return std::ranges::count_if(logged,
                                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // Has to stay above `pages`, whose path is built from it.
    const TempFolder outside;
    const std::filesystem::path pages = outside / "pages";
    // Guards `picture` and `logged`, which the panel's callback and the log listener fill. It is
    // declared before both of them, so it outlives them.
    std::mutex mutex;
    std::vector<unsigned char> picture;
    std::vector<std::string> logged;
    // Declared after `logged` and before `panel`, so it listens from before the page loads until
    // after the panel is gone.
    const LogListener listener{[this](LogLevel, const Kw_1_1::String& line) {
        const std::scoped_lock lock(mutex);
        logged.push_back(line.utf8());
    }};
    // Declared last and so destroyed first: its callback uses `mutex` and `picture`, which must
    // still exist then. It is optional because the page has to be written before the panel can be
    // built.
    std::optional<OffscreenHTML> panel;
};

TEST_F(PanelPage, ReadsNothingOutsideTheFolderOfItsPage)
{
    // With !important this red would win over the page's own green, so a green body shows that the
    // sheet was not applied.
    outside.write("red.css", "body { background: #ff0000 !important; }");
    outside.write("away.html", R"(<html><body style="background: #ffff00">Away</body></html>)");
    const std::string absolute = (outside / "red.css").string();
    // The same sheet is requested by a path that climbs out of the folder and by its absolute
    // path, which accounts for the two refusals counted below.
    show(R"(<html><head><link rel="stylesheet" href="../red.css"><link rel="stylesheet" href=")" + absolute +
         R"("><style>body { background: #00ff00; margin: 0; } a { display: block; height: 100px; background: #0000ff; }
        </style></head><body><a href="../away.html">Away</a><a href="/dev/zero">Zero</a></body></html>)");
    // The links cover rows 0 to 99 and 100 to 199, so row 300 shows the body's own background.
    EXPECT_EQ(colorAt(10, 300), (Color{0, 255, 0}));
    EXPECT_EQ(countLogged("The panel reads nothing outside the folder of its page"), 2u);

    panel->sendClickEvent(10, 50, false);
    // This hits the second link only if the first click has left the page in place. /dev/zero
    // never ends, so an attempt to read it whole would not finish.
    panel->sendClickEvent(10, 150, false);
    panel->waitUntilIdle();
    EXPECT_EQ(colorAt(10, 300), (Color{0, 255, 0}));
    EXPECT_EQ(colorAt(10, 50), (Color{0, 0, 255}));
    // Two refusals from the style sheets and one for each click.
    EXPECT_EQ(countLogged("The panel reads nothing outside the folder of its page"), 4u);
}

TEST_F(PanelPage, ASymlinkInTheFolderLeadsNowhereOutsideIt)
{
    outside.write("red.css", "body { background: #ff0000 !important; }");
    // The link leads back to the parent folder, so link/red.css looks like a path inside `pages`
    // but resolves to the red sheet outside it.
    std::filesystem::create_directory_symlink(outside.path(), pages / "link");
    // The first path passes through a folder that does not exist, so it reaches the link only if
    // the ".." is resolved as text. Both forms have to be refused, one log line each.
    show(R"(<html><head><link rel="stylesheet" href="missing/../link/red.css">
        <link rel="stylesheet" href="link/red.css"><style>body { background: #00ff00; margin: 0; }</style></head>
        <body></body></html>)");
    EXPECT_EQ(colorAt(10, 300), (Color{0, 255, 0}));
    EXPECT_EQ(countLogged("The panel reads nothing outside the folder of its page"), 2u);
}

TEST_F(PanelPage, ABaseThatNamesAFolderFindsThePicturesInIt)
{
    std::filesystem::create_directory(pages / "img");
    // OpenCV orders channels blue, green, red, so this is pure red, which colorAt returns as {255,
    // 0, 0}.
    ASSERT_TRUE(cv::imwrite((pages / "img" / "red.png").string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 255))));
    // The base turns red.png into img/red.png. There is no red.png beside the page itself, so a
    // base that was ignored would leave both places green.
    show(R"(<html><head><base href="img/"><style>body { margin: 0; background: #00ff00; }
        div { height: 100px; background: url(red.png); background-size: 100px 100px; }</style></head>
        <body><div></div><img src="red.png" width="50" height="50"></body></html>)");
    EXPECT_EQ(colorAt(50, 50), (Color{255, 0, 0}));
    // The div ends at row 99 and the 50 by 50 image follows it, so this point lies in the image
    // and the one above in the background picture.
    EXPECT_EQ(colorAt(20, 120), (Color{255, 0, 0}));
    EXPECT_EQ(countLogged("cannot be read"), 0u);
}

/// A PNG of one pixel whose header claims `width` x `height`.
void writeClaimingPng(const std::filesystem::path& file, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 255)), bytes));
    // PNG stores numbers with the high byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    const auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, so it starts
    // at byte 16; the height comes next.
    put(16, width);
    put(20, height);
    uint32_t crc = 0xFFFFFFFF; // over the chunk's type and data
    // Bytes 12 to 28 are the 4 of the type and the 13 of the header's data. The sum has to be
    // taken after both sizes are in place.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    // The inverted sum goes right behind the data. Without a matching one, a decoder could reject
    // the header as damaged before its size mattered.
    put(29, ~crc);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(PanelPage, APictureThatFailsLosesItselfAndNotThePage)
{
    // 60000 x 60000 is 3.6 billion pixels, about 10.8 GB at three bytes each, claimed by a file
    // that holds a single pixel.
    writeClaimingPng(pages / "huge.png", 60000, 60000);
    std::ofstream(pages / "next.html") << R"(<html><body style="background: #0000ff"></body></html>)";
    show(R"(<html><head><style>body { margin: 0; background: #00ff00; }
        a { display: block; height: 100px; background: #ffff00; }</style></head>
        <body><a href="next.html">Next</a><img src="huge.png" width="10" height="10"></body></html>)");
    EXPECT_EQ(countLogged("The panel's picture fails"), 1u);
    EXPECT_EQ(colorAt(10, 50), (Color{255, 255, 0}));
    EXPECT_EQ(colorAt(10, 300), (Color{0, 255, 0}));

    // The page's links still lead where they say.
    panel->sendClickEvent(10, 50, false);
    panel->waitUntilIdle();
    EXPECT_EQ(colorAt(10, 300), (Color{0, 0, 255}));
}

TEST_F(PanelPage, FetchesNothingFromTheNetworkAndSaysWhatItCannotRead)
{
    show(R"(<html><head><style>body { margin: 0; background: #00ff00; }
        a { display: block; height: 100px; background: #0000ff; }</style></head>
        <body><a href="https://example.com/page.html">Remote</a><img src="missing.png" width="10" height="10">
        <a href="gone.html">Gone</a></body></html>)");
    // Only a lower bound, so the test does not depend on how often the panel tries the picture.
    EXPECT_GE(countLogged("The panel's picture cannot be read: " + (pages / "missing.png").string()), 1u);
    panel->sendClickEvent(10, 50, false);
    panel->waitUntilIdle();
    // The refusal is logged and the blue link stays where it was, so the click has not replaced
    // the page.
    EXPECT_EQ(countLogged("The panel does not fetch https://example.com/page.html"), 1u);
    EXPECT_EQ(colorAt(10, 50), (Color{0, 0, 255}));

    // A local page that is not there is shown as a page that says so.
    panel->sendClickEvent(10, 150, false);
    panel->waitUntilIdle();
    EXPECT_EQ(countLogged("The panel page cannot be read: " + (pages / "gone.html").string()), 1u);
    // Row 50 was the blue link until now; white shows that another page has taken its place.
    EXPECT_EQ(colorAt(10, 50), (Color{255, 255, 255}));
}

TEST_F(PanelPage, DrawsWhatShowsOfAPictureHoweverLargeThePageMakesIt)
{
    // 65535 is full red in a 16-bit channel and has to come out as 255 in the panel's 8-bit
    // picture.
    const cv::Mat deepRed(4, 4, CV_16UC3, cv::Scalar(0, 0, 65535));
    ASSERT_TRUE(cv::imwrite((pages / "red16.png").string(), deepRed));
    show(R"(<html><head><style>body { margin: 0; background: #00ff00; }
        div { height: 100px; background: url(red16.png); background-size: 100px 100px; }
        </style></head><body><div></div><a href="next.html">Next</a></body></html>)");
    // A picture of two bytes a channel is drawn in its own colour.
    EXPECT_EQ(colorAt(50, 50), (Color{255, 0, 0}));
    // The picture is 100 pixels wide and is expected once, not tiled, so column 150 shows the
    // body.
    EXPECT_EQ(colorAt(150, 50), (Color{0, 255, 0}));

    // Far larger than memory would hold, were it scaled whole.
    std::ofstream(pages / "next.html") << R"(<html><head><style>body { margin: 0; background: #0000ff; }
        div { height: 100px; background: url(red16.png); background-size: 1000000px 1000000px; }
        </style></head><body><div></div></body></html>)";
    // The div ends at row 99, so row 105 falls on the link's text just below it.
    panel->sendClickEvent(10, 105, false);
    panel->waitUntilIdle();
    // The scaled picture would have 10^12 pixels, yet the div still shows only its top 100 rows,
    // and row 150 is body again.
    EXPECT_EQ(colorAt(300, 50), (Color{255, 0, 0}));
    EXPECT_EQ(colorAt(300, 150), (Color{0, 0, 255}));
}

} // namespace
} // namespace Yx
