#include "storage/ImageIO.h"

#include "base/Log.h"
#include "base/Module.h"
#include "storage/Files.h"
#include "storage/ImageHeader.h"
#include "storage/QuietDecoding.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Yx {
namespace {

/// OpenCV knows more formats, but some of their decoders abort the process on a damaged file. And all of them
/// allocate what the header asks for, which in a tiny file can be gigabytes.
bool isSafeToDecode(std::span<const std::byte> encoded)
{
    constexpr uint64_t AlwaysAllowed = 4096 * 4096, MostPixelsPerByte = 1024;
    const auto pixels = claimedPixels(encoded);
    return pixels && *pixels <= std::max(AlwaysAllowed, encoded.size() * MostPixelsPerByte);
}

cv::Mat withEightBits(cv::Mat picture)
{
    if (picture.depth() != CV_8U)
        picture.convertTo(picture, CV_8U, picture.depth() == CV_16U ? 1.0 / 257 : 255.0);
    return picture;
}

SmartPtr<Image> toImage(const cv::Mat& picture)
{
    const auto [format, conversion] = picture.channels() == 1 ? std::pair(ImageFormat::Grey, cv::COLOR_GRAY2RGBA)
                                      : picture.channels() == 3
                                          ? std::pair(ImageFormat::Color, cv::COLOR_BGR2RGBA)
                                          : std::pair(ImageFormat::ColorAlpha, cv::COLOR_BGRA2RGBA);
    auto image = make<Image>(picture.cols, picture.rows, format);
    cv::Mat pixels(picture.size(), CV_8UC4, image->getImageData());
    cv::cvtColor(picture, pixels, conversion);
    cv::flip(pixels, pixels, 0);
    return image;
}

cv::Mat toPicture(const Image& image)
{
    const cv::Mat pixels(image.getHeight(), image.getWidth(), CV_8UC4, const_cast<Rgba8*>(image.getImageData()));
    cv::Mat picture;
    if (image.getFormat() == ImageFormat::Grey)
        cv::extractChannel(pixels, picture, 0);
    else
        cv::cvtColor(pixels, picture, image.hasAlpha() ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGBA2BGR);
    cv::flip(picture, picture, 0);
    return picture;
}

/// OutOfMemory where the encoder ran out of it, which a caller reports otherwise than a format it cannot write.
Result encode(const Image& image, const std::string& extension, MemBlock& encoded)
{
    std::vector<uchar> bytes;
    try {
        if (image.isEmpty() || !cv::imencode(extension, toPicture(image), bytes))
            return Result::WrongFormat;
        const auto written = std::as_bytes(std::span(bytes));
        encoded.assign(written.begin(), written.end());
        return Result::Ok;
    } catch (const std::bad_alloc&) {
        return Result::OutOfMemory;
    } catch (const cv::Exception& error) {
        log(LogLevel::Warning, String("Cannot encode an image: ") + error.what());
        return error.code == cv::Error::StsNoMem ? Result::OutOfMemory : Result::WrongFormat;
    } catch (const std::exception& error) {
        log(LogLevel::Warning, String("Cannot encode an image: ") + error.what());
        return Result::WrongFormat;
    }
}

/// Empty for what cannot be decoded. No library says a word of it on standard error: the two whose libraries would
/// are decoded through them here, and OpenCV's own log is kept quiet.
cv::Mat decode(std::span<const std::byte> encoded)
{
    if (std::optional<cv::Mat> picture = decodePngOrJpeg(encoded))
        return *picture;
    static const bool quiet = [] {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        return true;
    }();
    (void)quiet;
    const cv::_InputArray bytes(reinterpret_cast<const uchar*>(encoded.data()), int(encoded.size()));
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

} // namespace

SmartPtr<Image> ImageIO::loadImage(const std::filesystem::path& file)
{
    std::error_code error;
    const auto bytes = std::in_range<int>(file_size(file, error)) ? readFile(file) : std::nullopt;
    return bytes ? loadImage(std::as_bytes(std::span(*bytes))) : nullptr;
}

SmartPtr<Image> ImageIO::loadImage(std::span<const std::byte> encoded)
{
    if (!std::in_range<int>(encoded.size()) || !isSafeToDecode(encoded) || !pictureFault(encoded).empty())
        return nullptr;
    try {
        const cv::Mat picture = decode(encoded);
        return picture.empty() ? nullptr : toImage(withEightBits(picture));
    } catch (const std::exception& error) {
        log(LogLevel::Warning, String("Cannot decode an image: ") + error.what());
        return nullptr;
    }
}

std::string ImageIO::whyNoPicture(const std::filesystem::path& file)
{
    if (std::string why = whyNoRegularFile(file); !why.empty())
        return why;
    std::error_code error;
    if (!std::in_range<int>(file_size(file, error)))
        return error ? "cannot be read: " + error.message() : "is larger than any picture that can be decoded";
    const auto bytes = readFile(file);
    return bytes ? whyNoPicture(std::as_bytes(std::span(*bytes))) : "cannot be read";
}

std::string ImageIO::whyNoPicture(std::span<const std::byte> encoded)
{
    // A picture too large to decode is refused by its size before its chunks are looked at.
    const auto pixels = claimedPixels(encoded);
    if (std::string fault = pixels && !isSafeToDecode(encoded) ? "" : pictureFault(encoded); !fault.empty())
        return fault;
    if (!pixels)
        return "is no picture in a known format";
    return "is a picture that cannot be decoded, of " + std::to_string(*pixels) + " pixels as its header says";
}

SmartPtr<Image> ImageIO::loadImageFromResource(std::string_view name)
{
    return loadImage(Module::loadResource(name));
}

MemBlock ImageIO::encodeImage(const Image& image, const std::string& extension)
{
    MemBlock encoded;
    encode(image, extension, encoded);
    return encoded;
}

Result ImageIO::saveImage(const Image& image, const std::filesystem::path& file)
{
    MemBlock encoded;
    const Result result = encode(image, file.extension(), encoded);
    return result == Result::Ok ? replaceFile(file, encoded) : result;
}

} // namespace Yx
