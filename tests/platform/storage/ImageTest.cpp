/*
 * Checks reading, writing, scaling and conversion of pictures through ImageIO, Image and Bitmap,
 * with files made in memory or in a temporary folder. The first tests pin down row order, rounding
 * and failure results on very small pictures. The helpers in the middle take an encoded file by
 * value and return a spoilt copy, so one encoded picture can serve several rows of a test. Those
 * copies go through loadImage while standard error is captured, and the last test compares decoded
 * pixels with what OpenCV makes of the same bytes.
 */
#include "storage/Bitmap.h"
#include "storage/ImageHeader.h"
#include "storage/ImageIO.h"
#include "storage/QuietDecoding.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include <cstring>

namespace Yx {
namespace {

constexpr Rgba8 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Glass{10, 20, 30, 40};

TEST(Image, ReadsTheTopRowOfAFileIntoTheLastRowOfMemory)
{
    TempFolder folder;
    using namespace std::string_literals;
    // A header of 54 bytes (0x36) for a picture 1 wide and 2 high with 24 bits per pixel. The s
    // suffix keeps the zero bytes, at the first of which a plain literal would end.
    const std::string header =
        "BM\x3E\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0\2\0\0\0\1\0\x18\0"s + std::string(24, 0);
    // BMP stores the bottom row first and each pixel as blue, green, red, so these bytes are a
    // blue pixel and then a red one, each with one byte of padding.
    const auto image = ImageIO::loadImage(folder.write("red-over-blue.bmp", header + "\xFF\0\0\0\0\0\xFF\0"s));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFormat(), ImageFormat::Color);
    EXPECT_EQ(image->getColor(0, 0), Red);
    // getColor counts rows from the top, the raw data from the bottom: index 0 is the lower, blue
    // pixel.
    EXPECT_EQ(image->getImageData()[0], Blue);

    const Bitmap bitmap(*image);
    const std::vector<unsigned char> paddedBgr{255, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(std::vector(bitmap.getData(), bitmap.getData() + 8), paddedBgr);
    // The part starts one column left of the bitmap and at its second row, so its pixel (1, 0) is
    // the bitmap's (0, 1), and (1, 1) falls below the bitmap and reads as a default Rgb8.
    const auto part = bitmap.getPixelPart(-1, 1, 2, 2);
    EXPECT_EQ(part->getPixel(1, 0), (Rgb8{0, 0, 255}));
    EXPECT_EQ(part->getPixel(1, 1), Rgb8());
}

TEST(Image, SurvivesSavingAndLeavesNoFileWhenThatFails)
{
    TempFolder folder;
    Image image(3, 2);
    image.setColor(2, 0, Glass);
    // Three ways to fail: an extension that no encoder knows, an image without pixels and a folder
    // that does not exist. The count of files afterwards shows that none left a partial file.
    EXPECT_NE(ImageIO::saveImage(image, folder / "a.nonsense"), Result::Ok);
    EXPECT_NE(ImageIO::saveImage(Image(), folder / "a.png"), Result::Ok);
    EXPECT_NE(ImageIO::saveImage(image, folder / "nowhere/a.png"), Result::Ok);
    EXPECT_EQ(folder.numFiles(), 0u);

    ASSERT_EQ(ImageIO::saveImage(image, folder / "a.png"), Result::Ok);
    const auto loaded = ImageIO::loadImage(folder / "a.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getSize(), Vec2i(3, 2));
    EXPECT_TRUE(std::ranges::equal(loaded->pixels(), image.pixels()));
    EXPECT_FALSE(ImageIO::loadImage(folder.write("b.png", "no picture")));
}

TEST(Image, EachFormatTellsItsSizeAndIsRefusedWhenThatIsOutOfAllProportion)
{
    Image image(300, 2, ImageFormat::Color);
    image.fill(Red);
    for (const char* extension : {".png", ".jpg", ".bmp", ".tif"}) {
        const MemBlock file = ImageIO::encodeImage(image, extension);
        EXPECT_EQ(claimedPixels(file), 600u) << extension;
        const auto loaded = ImageIO::loadImage(file);
        // JPEG loses a little, so the last pixel need only be nearly red.
        EXPECT_TRUE(loaded && loaded->getColor(299, 1).r > 250 && loaded->getColor(299, 1).b < 5) << extension;
    }

    // The decoder would make up the missing rows.
    MemBlock jpeg = ImageIO::encodeImage(image, ".jpg");
    // FF C0 marks the JPEG frame header. Two bytes of length and one of precision follow, so
    // height and width are the four bytes from offset 5; at 0x20 each, both become 8224, some 67
    // million pixels for a file of 600.
    const auto frame = std::ranges::search(jpeg, std::array{std::byte(0xFF), std::byte(0xC0)});
    std::fill_n(frame.begin() + 5, 4, std::byte(0x20));
    EXPECT_EQ(claimedPixels(jpeg), 0x2020u * 0x2020);
    EXPECT_FALSE(ImageIO::loadImage(jpeg));
}

TEST(Image, IsPaddedAtTheTopAndRightAndHalvedByAveraging)
{
    Image image(3, 3);
    image.fill(Red);
    const auto padded = image.create2PowerEmbeddedCopy(Blue);
    ASSERT_EQ(padded->getSize(), Vec2i(4, 4));
    // Row numbers run from the bottom here, so the added fourth row is the top one and the added
    // fourth column the right one.
    EXPECT_EQ(padded->row(2)[2], Red);
    EXPECT_EQ(padded->row(3)[0], Blue);
    EXPECT_EQ(padded->row(0)[3], Blue);

    const auto half = padded->createHalfSizeCopy();
    EXPECT_EQ(half->row(0)[0], Red);
    // This pixel averages one red and three blue: 255 / 4 = 63.75 gives 64, and 3 * 255 / 4 =
    // 191.25 gives 191.
    EXPECT_EQ(half->row(1)[1], (Rgba8{64, 0, 191, 255}));
    // A side of one pixel stays at one instead of being halved to nothing.
    EXPECT_EQ(Image(4, 1).createHalfSizeCopy()->getSize(), Vec2i(2, 1));
}

/// A picture of smooth colours, which every format codes in more than one block.
Image gradient()
{
    // The largest values are 63 * 4 = 252, 47 * 5 = 235 and 63 + 47 = 110, so no channel wraps
    // round and breaks the smoothness.
    Image image(64, 48, ImageFormat::Color);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            image.setColor(x, y, Rgba8{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x + y), 255});
    }
    return image;
}

MemBlock cutInHalf(MemBlock file)
{
    file.resize(file.size() / 2);
    return file;
}

/// Bytes in the middle of the coded pixels changed, after whatever header the format has.
MemBlock damaged(MemBlock file)
{
    // Eight bytes change, every third of 24; an XOR with a value other than zero alters each of
    // them for certain.
    for (size_t at = file.size() / 2; at < file.size() / 2 + 24; at += 3)
        file[at] = std::byte(uint8_t(file[at]) ^ 0x5A);
    return file;
}

/// A JPEG with bytes that belong to no segment before its end, which decoders read past with a warning.
MemBlock withStrayBytesBeforeItsEnd(MemBlock file)
{
    // The last two bytes are the end marker FF D9, which has to stay last.
    file.insert(file.end() - 2, {std::byte(0x12), std::byte(0x34)});
    return file;
}

/// A JPEG with a marker in the middle of its coded pixels, which its decoder reads past with a warning.
MemBlock withAMarkerInItsPixels(MemBlock file)
{
    // FF D5 is a restart marker, out of place in pixels coded without restart intervals.
    file.insert(file.begin() + ptrdiff_t(file.size() / 2), {std::byte(0xFF), std::byte(0xD5)});
    return file;
}

/// A PNG whose compressed pixels are damaged, with its checksums mended so that only the decoder meets the damage.
MemBlock withDamagedPixelsOfSoundChunks(MemBlock file)
{
    const auto number = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
               uint32_t(file[at + 3]);
    };
    // Chunks follow the 8 bytes of signature. Each has 4 bytes of length, 4 of type, its data and
    // 4 of checksum, hence the step of 12 + length.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = number(at);
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            for (size_t i = at + 8 + length / 2; i < at + 8 + length / 2 + 16 && i < at + 8 + length; ++i)
                file[i] = std::byte(uint8_t(file[i]) ^ 0xA5);
            // A PNG checksum covers the type and the data but not the length, so it starts at
            // offset 4 and runs over length + 4 bytes.
            const uint32_t sum = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&file[at + 4]), length + 4));
            for (int i = 0; i < 4; ++i)
                file[at + 8 + length + i] = std::byte(uint8_t(sum >> (24 - 8 * i)));
        }
        at += 12 + length;
    }
    return file;
}

/// No library that reads pictures writes to standard error: a picture that is damaged, cut short or decodes with a
/// warning is read, or refused with the program's own words, and nothing else is said.
TEST(Image, NoPictureThatIsDamagedCutOrDecodesWithAWarningMakesALibraryWriteToStandardError)
{
    const Image picture = gradient();
    struct Row {
        std::string name;
        MemBlock file;
    };
    std::vector<Row> rows;
    for (const char* extension : {".png", ".jpg", ".bmp", ".tif"}) {
        const MemBlock file = ImageIO::encodeImage(picture, extension);
        ASSERT_FALSE(file.empty()) << extension;
        rows.push_back({std::string(extension) + " whole", file});
        rows.push_back({std::string(extension) + " cut in half", cutInHalf(file)});
        rows.push_back({std::string(extension) + " damaged", damaged(file)});
    }
    const MemBlock jpeg = ImageIO::encodeImage(picture, ".jpg"), png = ImageIO::encodeImage(picture, ".png");
    rows.push_back({".jpg with stray bytes, whole", withStrayBytesBeforeItsEnd(jpeg)});
    rows.push_back({".jpg with a marker in its pixels, whole", withAMarkerInItsPixels(jpeg)});
    rows.push_back({".png with damaged pixels in sound chunks", withDamagedPixelsOfSoundChunks(png)});
    for (const Row& row : rows) {
        // The capture also spans whyNoPicture, so the explanation of a refusal has to be as quiet
        // as the decoding.
        testing::internal::CaptureStderr();
        const auto image = ImageIO::loadImage(row.file);
        const std::string why = image ? "" : ImageIO::whyNoPicture(row.file);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "") << row.name;
        // The end of the name carries the expectation: a row ending in "whole" must decode, while
        // the others may be read or refused.
        if (row.name.ends_with("whole")) {
            EXPECT_TRUE(image) << row.name;
        }
        if (!image) {
            EXPECT_FALSE(why.empty()) << row.name;
        }
    }
}

/// The pictures that the program decodes itself come out as OpenCV decodes them, for every kind of pixel.
TEST(Image, PngAndJpegDecodeAsOpenCvDecodesThem)
{
    const struct {
        int type;
        const char* extension;
        std::vector<int> parameters{};
        double tolerance = 0;
    } rows[] = {
        {CV_8UC1, ".png"},
        {CV_8UC3, ".png"},
        {CV_8UC4, ".png"},
        {CV_16UC1, ".png"},
        {CV_16UC3, ".png"},
        {CV_16UC4, ".png"},
        {CV_8UC1, ".png", {cv::IMWRITE_PNG_BILEVEL, 1}},
        {CV_8UC1, ".jpg", {}, 1},
        {CV_8UC3, ".jpg", {}, 1},
    };
    for (const auto& [type, extension, parameters, tolerance] : rows) {
        cv::Mat picture(37, 53, type);
        cv::randu(picture, 0, CV_MAT_DEPTH(type) == CV_16U ? 65535 : 255);
        std::vector<uchar> file;
        ASSERT_TRUE(cv::imencode(extension, picture, file, parameters));
        const auto bytes = std::as_bytes(std::span(file));
        const std::optional<cv::Mat> ours = decodePngOrJpeg(bytes);
        const cv::Mat theirs = cv::imdecode(file, cv::IMREAD_UNCHANGED);
        const std::string row = extension + std::to_string(type) + (parameters.empty() ? "" : " bilevel");
        // The norm below needs two matrices of equal size and type, so these assertions come
        // first.
        ASSERT_TRUE(ours && !ours->empty()) << row;
        ASSERT_EQ(ours->type(), theirs.type()) << row;
        ASSERT_EQ(ours->size(), theirs.size()) << row;
        // NORM_INF is the largest difference of any one channel: none for PNG, at most 1 for JPEG.
        EXPECT_LE(cv::norm(*ours, theirs, cv::NORM_INF), tolerance) << row;
    }
}

} // namespace
} // namespace Yx
