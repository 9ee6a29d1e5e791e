#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Yx {

/// How many pixels a PNG, JPEG, BMP or TIFF file says that it has. Nothing for any other file.
std::optional<uint64_t> claimedPixels(std::span<const std::byte> file);

/// What is wrong with the chunks of a PNG file, to follow its name: "is a PNG picture that breaks off at byte 120,
/// within its chunk "IDAT"", or one whose chunk fails its checksum. Empty for a PNG file whose chunks are whole up to
/// its end chunk, and for any other file. The decoder would say the same on the error stream, in words of its own.
std::string pngFault(std::span<const std::byte> file);
/// The same for a BMP file whose pixels end before the rows that its header gives: "is a BMP picture that breaks off
/// at byte 120, within its pixels". Of a file whose pixels are run-length coded, the size that its header gives them
/// counts.
std::string bmpFault(std::span<const std::byte> file);
/// What is wrong with a PNG or BMP file as above; empty where nothing is found.
std::string pictureFault(std::span<const std::byte> file);

} // namespace Yx
