#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace Yx {

/// How far compressed data may inflate before it is refused. Real files stay far below: text and numbers shrink to a
/// third or a tenth, while a small file of repeated bytes can stand for gigabytes.
struct InflationLimit {
    /// Times the compressed size.
    static constexpr uint64_t Ratio = 100;
    /// Whatever the compressed size, this much is allowed.
    static constexpr uint64_t Floor = uint64_t(64) << 20;
    /// And never more than this.
    static constexpr uint64_t Ceiling = uint64_t(8) << 30;

    /// The most that data of `compressedBytes` may inflate to.
    static constexpr uint64_t of(uint64_t compressedBytes)
    {
        return std::clamp(std::min(compressedBytes, Ceiling) * Ratio, Floor, Ceiling);
    }

    /// Why data of `compressedBytes` that inflates past its limit is refused, as a clause that starts in lower case.
    static std::string describeExcess(uint64_t compressedBytes)
    {
        const uint64_t limit = of(compressedBytes);
        std::string text = "its compressed data inflates to more than " + std::to_string(limit >> 20) + " MiB";
        if (limit == Ceiling)
            text += ", which no real file does";
        else if (limit > Floor)
            text += ", " + std::to_string(Ratio) + " times its own size, which no real file does";
        else
            text += ", far more than a file of its size holds";
        return text;
    }
};

} // namespace Yx
