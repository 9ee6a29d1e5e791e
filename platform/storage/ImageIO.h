#pragma once

#include "base/Result.h"
#include "storage/Image.h"

#include <filesystem>
#include <string_view>

namespace Yx {

using MemBlock = std::vector<std::byte>;

/// Reads and writes PNG, JPEG, BMP and TIFF, on any thread.
/// Loading gives null for anything that is no picture. A picture without alpha gets 255 in its fourth bytes.
class ImageIO {
public:
    static SmartPtr<Image> loadImage(const std::filesystem::path& file);
    static SmartPtr<Image> loadImage(std::span<const std::byte> encoded);
    static SmartPtr<Image> loadImageFromResource(std::string_view name);
    /// Why a file or its bytes load as no picture, to follow the file's name: "is a folder", "is no picture in a known
    /// format" and so on.
    static std::string whyNoPicture(const std::filesystem::path& file);
    static std::string whyNoPicture(std::span<const std::byte> encoded);

    /// Lossless by default. Alpha is kept only if the image's format has it. Empty when the image or the extension
    /// is of no use, or memory ran out.
    static MemBlock encodeImage(const Image& image, const std::string& extension = ".png");
    /// Encodes by the file's extension. A failure leaves no file behind, and an older one as it was;
    /// Result::OutOfMemory says that memory ran out.
    static Result saveImage(const Image& image, const std::filesystem::path& file);
};

} // namespace Yx
