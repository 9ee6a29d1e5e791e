/*
 * Turns a bitmap into a PNG held as Base64 text in an attribute, and turns that text back into a
 * bitmap. Both directions go through an Image, whose rows run the other way, so each flips the
 * rows. Alpha is set to opaque on the way in and dropped on the way out.
 */
#include "storage/Picture.h"

#include "model/AllocMain.h"
#include "model/Viewpoint.h"
#include "storage/ImageIO.h"

namespace Yx {
namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(std::span<const std::byte> bytes)
{
    std::string text;
    // Four characters for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < left ? uint32_t(bytes[i + k]) : 0);
        // A group of n bytes fills n + 1 characters and is padded with '='. The single byte 0x4D
        // becomes the group 0x4D0000, whose first sextets are 19 and 16: "TQ==".
        for (size_t k = 0; k < 4; ++k)
            text += k <= left ? Alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::vector<std::byte> fromBase64(std::string_view text)
{
    std::vector<std::byte> bytes;
    uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const size_t value = Alphabet.find(c);
        // Padding, line breaks and other characters outside the alphabet are skipped.
        if (value == std::string_view::npos)
            continue;
        group = group << 6 | uint32_t(value);
        bits += 6;
        // At most 6 bits stay behind after a byte is taken, so older bits may fall out of the top
        // of `group`. Bits that fill no byte at the end are dropped: "TQ" brings 12 bits, which
        // give one byte and 4 left over.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(std::byte((group >> bits) & 0xff));
        }
    }
    return bytes;
}

} // namespace

bool Picture::makeAndAddScreenshot(const Bitmap& bitmap, Object& folder, const SmartPtr<Viewpoint>& viewpoint)
{
    Image image(bitmap.sizeCols(), bitmap.sizeRows(), ImageFormat::Color);
    for (int row = 0; row < bitmap.sizeRows(); ++row) {
        // An image's rows count from the bottom, a bitmap's from the top.
        const auto line = image.row(bitmap.sizeRows() - 1 - row);
        for (int col = 0; col < bitmap.sizeCols(); ++col) {
            const Rgb8 color = bitmap.getPixel(col, row);
            line[col] = {color.r, color.g, color.b, 255};
        }
    }
    const AllocMain lock;
    set(Width, bitmap.sizeCols());
    set(Height, bitmap.sizeRows());
    set(Pixels, String(toBase64(ImageIO::encodeImage(image))));
    if (viewpoint) {
        // A refused viewpoint ends the call before its uuid is noted, so the attribute names only
        // a viewpoint that the folder took.
        if (!folder.addChild(viewpoint))
            return false;
        set(ViewpointUuid, viewpoint->getUuid().toString());
    }
    if (getName().isEmpty())
        setName("Screenshot");
    return folder.addChild(SmartPtr<Object>(this));
}

SmartPtr<Bitmap> Picture::getBitmap() const
{
    const auto bytes = fromBase64(get(Pixels).utf8());
    const auto image = bytes.empty() ? nullptr : ImageIO::loadImage(bytes);
    if (!image)
        return nullptr;
    const auto bitmap = make<Bitmap>(image->getWidth(), image->getHeight());
    for (int row = 0; row < image->getHeight(); ++row) {
        const auto line = std::as_const(*image).row(image->getHeight() - 1 - row);
        for (int col = 0; col < image->getWidth(); ++col)
            bitmap->setPixel(col, row, Rgb8{line[col].r, line[col].g, line[col].b});
    }
    return bitmap;
}

} // namespace Yx
