/*
 * Reads just enough of a picture file's headers to tell its pixel count and whether it is cut
 * short or damaged, without decoding it. `claimedPixels` picks a format by its signature and calls
 * that format's reader, while `pngFault` and `bmpFault` walk the file's structure. Both read
 * numbers through `Numbers`, whose zeros beyond the end let the readers do without bounds checks
 * of their own.
 */
#include "storage/ImageHeader.h"

#include <cstdlib>
#include <string_view>
#include <zlib.h>

namespace Yx {
namespace {

using namespace std::string_view_literals;

/// Reads unsigned numbers from a file; beyond its end are zeros.
struct Numbers {
    std::string_view file;
    bool bigEndian;

    // The most significant byte is taken first, so the bytes 34 12 give 0x1234 in a little-endian
    // file. A number that lies only partly in the file is 0 as a whole.
    uint64_t at(uint64_t offset, unsigned size) const
    {
        uint64_t value = 0;
        for (unsigned i = 0; i < size && offset + size <= file.size(); ++i)
            value = value << 8 | uint8_t(file[offset + (bigEndian ? i : size - 1 - i)]);
        return value;
    }
};

uint64_t pngPixels(const Numbers& png)
{
    // The header chunk's type must stand at byte 12, after the 8 bytes of signature and 4 of
    // length. Two 32-bit sides cannot overflow the 64-bit product.
    constexpr unsigned Width = 16, Height = 20;
    return png.file.find("IHDR") == Width - 4 ? png.at(Width, 4) * png.at(Height, 4) : 0;
}

uint64_t bmpPixels(const Numbers& bmp)
{
    constexpr unsigned HeaderSize = 14, Width = 18, OldestHeader = 12;
    if (bmp.at(HeaderSize, 4) == OldestHeader)
        return bmp.at(Width, 2) * bmp.at(Width + 2, 2);
    // A negative height says that the top row comes first.
    return bmp.at(Width, 4) * uint64_t(std::abs(int64_t(int32_t(bmp.at(Width + 4, 4)))));
}

// Goes from marker to marker until one starts a frame, whose segment holds the size. Offsets count
// from the marker's 0xFF byte.
uint64_t jpegPixels(const Numbers& jpeg)
{
    constexpr unsigned Height = 5, Width = 7;
    constexpr auto FrameMarkers = "\xC0\xC1\xC2\xC3\xC5\xC6\xC7\xC9\xCA\xCB\xCD\xCE\xCF"sv;
    // The suffix keeps the length of the literal, which would otherwise end at its leading zero
    // byte.
    constexpr auto WithoutLength = "\x00\x01\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xFF"sv;
    for (size_t at = 0; (at = jpeg.file.find('\xFF', at)) != jpeg.file.npos;) {
        const char marker = char(jpeg.at(at + 1, 1));
        if (FrameMarkers.find(marker) != FrameMarkers.npos)
            return jpeg.at(at + Height, 2) * jpeg.at(at + Width, 2);
        // A segment's length counts its own two bytes but not the marker, so a length of 16 moves
        // on by 18. Skipping the whole segment keeps a thumbnail inside it from being taken for
        // the picture. A marker without length moves on by one byte, which also passes over
        // repeated 0xFF bytes.
        at += WithoutLength.find(marker) != WithoutLength.npos ? 1 : 2 + jpeg.at(at + 2, 2);
    }
    return 0;
}

uint64_t tiffPixels(const Numbers& tiff)
{
    constexpr unsigned WidthTag = 256, HeightTag = 257, Short = 3, Long = 4, EntrySize = 12;
    const uint64_t directory = tiff.at(4, 4);
    const auto valueOf = [&](unsigned tag) -> uint64_t {
        // The directory starts with a 2-byte count, which bounds the loop even when the entries
        // lie beyond the end. Each entry has its tag at 0, its type at 2 and its value at 8.
        for (uint64_t i = 0, entry = directory + 2; i < tiff.at(directory, 2); ++i, entry += EntrySize) {
            // A short value fills the first two bytes of its field, so reading four would give a
            // wrong number in a big-endian file. Any other type gives 0, and with it a product of
            // 0.
            if (const uint64_t type = tiff.at(entry + 2, 2); tiff.at(entry, 2) == tag)
                return type == Short ? tiff.at(entry + 8, 2) : type == Long ? tiff.at(entry + 8, 4) : 0;
        }
        return 0;
    };
    return valueOf(WidthTag) * valueOf(HeightTag);
}

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";

} // namespace

std::string pngFault(std::span<const std::byte> file)
{
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    if (!bytes.starts_with(PngSignature))
        return {};
    const Numbers png{bytes, true};
    constexpr uint64_t LengthAndType = 8, Checksum = 4;
    for (uint64_t at = PngSignature.size();;) {
        // Reached only before an end chunk was found, so a file that stops exactly after a whole
        // chunk is broken off too.
        if (at + LengthAndType > bytes.size())
            return "is a PNG picture that breaks off at byte " + std::to_string(bytes.size()) + ", between its chunks";
        const uint64_t length = png.at(at, 4);
        const std::string type(bytes.substr(at + 4, 4));
        // The sum is made in 64 bits, so even the largest 4-byte length cannot wrap around and
        // pass.
        if (at + LengthAndType + length + Checksum > bytes.size())
            return "is a PNG picture that breaks off at byte " + std::to_string(bytes.size()) +
                   ", within its chunk \"" + type + "\"";
        // The checksum covers the type and the data but not the length, hence the start at + 4 and
        // the 4 bytes more.
        const auto* checked = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0, checked, uInt(length + 4)) != png.at(at + LengthAndType + length, 4))
            return "is a PNG picture whose chunk \"" + type + "\" at byte " + std::to_string(at) +
                   " fails its checksum";
        // Bytes after the end chunk are not looked at.
        if (type == "IEND")
            return {};
        // A first chunk at byte 8 with 13 bytes of data puts the next one at 8 + 8 + 13 + 4 = 33.
        at += LengthAndType + length + Checksum;
    }
}

std::string bmpFault(std::span<const std::byte> file)
{
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    if (!bytes.starts_with("BM"))
        return {};
    const Numbers bmp{bytes, false};
    constexpr unsigned PixelsAt = 10, HeaderSize = 14, Width = 18, OldestHeader = 12, BitsPerPixel = 28,
                       Compression = 30, ImageSize = 34;
    constexpr uint64_t Uncompressed = 0, BitFields = 3;
    const bool oldest = bmp.at(HeaderSize, 4) == OldestHeader;
    const uint64_t width = oldest ? bmp.at(Width, 2) : bmp.at(Width, 4);
    // Going through int32_t restores the sign, so 0xFFFFFFF6 is -10 and gives 10 rows. Widening
    // before `abs` lets the most negative height be turned positive.
    const uint64_t height = oldest ? bmp.at(Width + 2, 2) : uint64_t(std::abs(int64_t(int32_t(bmp.at(Width + 4, 4)))));
    const uint64_t bits = oldest ? bmp.at(Width + 6, 2) : bmp.at(BitsPerPixel, 2);
    const uint64_t compression = oldest ? Uncompressed : bmp.at(Compression, 4);
    // Rows are padded to whole words of 4 bytes.
    const uint64_t rows = (width * bits + 31) / 32 * 4 * height;
    // Three rows of 5 pixels with 24 bits take 16 bytes each, 48 in all. For other compressions
    // the rows say nothing about the bytes stored.
    const uint64_t pixels = compression == Uncompressed || compression == BitFields ? rows
                            : oldest                                                ? 0
                                                                                    : bmp.at(ImageSize, 4);
    if (bmp.at(PixelsAt, 4) + pixels <= bytes.size())
        return {};
    return "is a BMP picture that breaks off at byte " + std::to_string(bytes.size()) + ", within its pixels";
}

std::string pictureFault(std::span<const std::byte> file)
{
    std::string fault = pngFault(file);
    return fault.empty() ? bmpFault(file) : fault;
}

std::optional<uint64_t> claimedPixels(std::span<const std::byte> file)
{
    // The TIFF signatures contain a zero byte and need the suffix to keep their full length.
    static constexpr struct {
        std::string_view signature;
        bool bigEndian;
        uint64_t (*pixels)(const Numbers&);
    } Formats[] = {{PngSignature, true, pngPixels},
                   {"\xFF\xD8\xFF", true, jpegPixels},
                   {"BM", false, bmpPixels},
                   {"II*\0"sv, false, tiffPixels},
                   {"MM\0*"sv, true, tiffPixels}};

    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    for (const auto& format : Formats) {
        // A count of 0, from a missing size or an empty side, is treated like an unknown format.
        if (const uint64_t pixels = bytes.starts_with(format.signature) ? format.pixels({bytes, format.bigEndian}) : 0)
            return pixels;
    }
    return std::nullopt;
}

} // namespace Yx
