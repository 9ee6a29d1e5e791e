#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <span>

namespace Yx {

/// A PNG or JPEG picture decoded through its own library, as OpenCV's reading of it unchanged gives it: 1, 3 or 4
/// channels in the order blue, green, red, alpha, of 8 bits or a PNG's 16. The libraries would print their warnings and
/// errors to standard error; here warnings are passed over, and an error, or a JPEG that ends before its last row,
/// gives an empty picture. Nothing for a file of any other kind, or a JPEG of four colour components. Any thread.
std::optional<cv::Mat> decodePngOrJpeg(std::span<const std::byte> encoded);

} // namespace Yx
