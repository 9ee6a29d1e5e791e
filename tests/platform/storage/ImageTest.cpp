#include "storage/Bitmap.h"
#include "storage/ImageHeader.h"
#include "storage/ImageIO.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

constexpr Rgba8 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Glass{10, 20, 30, 40};

TEST(Image, ReadsTheTopRowOfAFileIntoTheLastRowOfMemory)
{
    TempFolder folder;
    using namespace std::string_literals;
    const std::string header =
        "BM\x3E\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0\2\0\0\0\1\0\x18\0"s + std::string(24, 0);
    const auto image = ImageIO::loadImage(folder.write("red-over-blue.bmp", header + "\xFF\0\0\0\0\0\xFF\0"s));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFormat(), ImageFormat::Color);
    EXPECT_EQ(image->getColor(0, 0), Red);
    EXPECT_EQ(image->getImageData()[0], Blue);

    const Bitmap bitmap(*image);
    const std::vector<unsigned char> paddedBgr{255, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(std::vector(bitmap.getData(), bitmap.getData() + 8), paddedBgr);
    const auto part = bitmap.getPixelPart(-1, 1, 2, 2);
    EXPECT_EQ(part->getPixel(1, 0), (Rgb8{0, 0, 255}));
    EXPECT_EQ(part->getPixel(1, 1), Rgb8());
}

TEST(Image, SurvivesSavingAndLeavesNoFileWhenThatFails)
{
    TempFolder folder;
    Image image(3, 2);
    image.setColor(2, 0, Glass);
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
        EXPECT_TRUE(loaded && loaded->getColor(299, 1).r > 250 && loaded->getColor(299, 1).b < 5) << extension;
    }

    // The decoder would make up the missing rows.
    MemBlock jpeg = ImageIO::encodeImage(image, ".jpg");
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
    EXPECT_EQ(padded->row(2)[2], Red);
    EXPECT_EQ(padded->row(3)[0], Blue);
    EXPECT_EQ(padded->row(0)[3], Blue);

    const auto half = padded->createHalfSizeCopy();
    EXPECT_EQ(half->row(0)[0], Red);
    EXPECT_EQ(half->row(1)[1], (Rgba8{64, 0, 191, 255}));
    EXPECT_EQ(Image(4, 1).createHalfSizeCopy()->getSize(), Vec2i(2, 1));
}

} // namespace
} // namespace Yx
