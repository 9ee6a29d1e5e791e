#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Yx {

/// How many pixels a PNG, JPEG, BMP or TIFF file says that it has. Nothing for any other file.
std::optional<uint64_t> claimedPixels(std::span<const std::byte> file);

} // namespace Yx
