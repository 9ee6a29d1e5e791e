#include "storage/QuietDecoding.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

// The JPEG library's header needs the declarations of <cstdio> before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace Yx {
namespace {

// The libraries leave a decode that fails by a long jump out of their own frames. So the functions that call them
// hold nothing that has a destructor between the jump's start and its landing.

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf landing;
};

[[noreturn]] void leaveJpeg(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(decoder->err)->landing, 1);
}

/// Warnings are passed over, but that the file ends early: the decoder would make up the rows that it lacks.
void onJpegMessage(j_common_ptr decoder, int level)
{
    if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF)
        leaveJpeg(decoder);
}

/// False where the picture cannot be decoded; nothing where it has components that only OpenCV converts.
std::optional<bool> decodeJpeg(std::span<const std::byte> encoded, cv::Mat& picture)
{
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    errors.manager.emit_message = onJpegMessage;
    if (setjmp(errors.landing)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size());
    jpeg_read_header(&decoder, TRUE);
    const bool grey = decoder.num_components == 1;
    if (!grey && decoder.num_components != 3) {
        jpeg_destroy_decompress(&decoder);
        return std::nullopt;
    }
    decoder.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&decoder);
    picture.create(int(decoder.output_height), int(decoder.output_width), grey ? CV_8UC1 : CV_8UC3);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = picture.ptr(int(decoder.output_scanline));
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

struct PngInput {
    std::span<const std::byte> bytes;
    size_t at = 0;
};

[[noreturn]] void leavePng(png_structp decoder, png_const_charp)
{
    png_longjmp(decoder, 1);
}

void passOverPngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp decoder, png_bytep into, size_t count)
{
    auto& input = *static_cast<PngInput*>(png_get_io_ptr(decoder));
    if (count > input.bytes.size() - input.at)
        png_error(decoder, "the file ends");
    std::memcpy(into, input.bytes.data() + input.at, count);
    input.at += count;
}

/// As OpenCV reads a PNG unchanged: a palette and a transparent colour expanded, grey of fewer than 8 bits made 8, grey
/// with alpha made colour, 16 bits kept in the machine's order. The type of the rows that follow.
int setUpTransforms(png_structp decoder, png_infop info)
{
    const int colorType = png_get_color_type(decoder, info), depth = png_get_bit_depth(decoder, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(decoder);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8)
        png_set_expand_gray_1_2_4_to_8(decoder);
    if (png_get_valid(decoder, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(decoder);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(decoder);
    png_set_bgr(decoder);
    if (depth == 16 && std::endian::native == std::endian::little)
        png_set_swap(decoder);
    png_read_update_info(decoder, info);
    const int channels = png_get_channels(decoder, info);
    return CV_MAKETYPE(png_get_bit_depth(decoder, info) == 16 ? CV_16U : CV_8U, channels);
}

bool decodePng(std::span<const std::byte> encoded, cv::Mat& picture)
{
    png_structp decoder = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePng, passOverPngWarning);
    png_infop info = decoder ? png_create_info_struct(decoder) : nullptr;
    PngInput input{encoded};
    if (!info || setjmp(png_jmpbuf(decoder))) {
        png_destroy_read_struct(&decoder, &info, nullptr);
        return false;
    }
    png_set_read_fn(decoder, &input, readPngBytes);
    png_read_info(decoder, info);
    const int passes = png_set_interlace_handling(decoder);
    const int type = setUpTransforms(decoder, info);
    picture.create(int(png_get_image_height(decoder, info)), int(png_get_image_width(decoder, info)), type);
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < picture.rows; ++row)
            png_read_row(decoder, picture.ptr(row), nullptr);
    }
    png_read_end(decoder, nullptr);
    png_destroy_read_struct(&decoder, &info, nullptr);
    return true;
}

bool startsWith(std::span<const std::byte> encoded, std::string_view signature)
{
    return encoded.size() >= signature.size() && std::memcmp(encoded.data(), signature.data(), signature.size()) == 0;
}

} // namespace

std::optional<cv::Mat> decodePngOrJpeg(std::span<const std::byte> encoded)
{
    cv::Mat picture;
    if (startsWith(encoded, "\x89PNG\r\n\x1A\n"))
        return decodePng(encoded, picture) ? picture : cv::Mat();
    if (startsWith(encoded, "\xFF\xD8\xFF")) {
        const std::optional<bool> decoded = decodeJpeg(encoded, picture);
        if (!decoded)
            return std::nullopt;
        return *decoded ? picture : cv::Mat();
    }
    return std::nullopt;
}

} // namespace Yx
