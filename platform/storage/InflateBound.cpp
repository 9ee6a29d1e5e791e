/*
 * Caps how many bytes packed data may unpack to, and words the message for data that goes past the
 * cap. The cap grows with the packed size between a floor and a ceiling. The message works it out
 * again from the packed size, so no state is kept between calls.
 */
#include "storage/InflateBound.h"

#include "base/String.h"

#include <algorithm>
#include <limits>

namespace Yx {
namespace {

std::string sizeInWords(uint64_t bytes)
{
    if (bytes >= 1'000'000'000)
        return Kw_1_1::String::printf("%.3g GB", double(bytes) / 1e9).utf8();
    if (bytes >= 1'000'000)
        return Kw_1_1::String::printf("%.3g MB", double(bytes) / 1e6).utf8();
    if (bytes >= 1'000)
        return Kw_1_1::String::printf("%.3g kB", double(bytes) / 1e3).utf8();
    return std::to_string(bytes) + " bytes";
}

/// With a comma between each three digits.
std::string exactSize(uint64_t bytes)
{
    const std::string digits = std::to_string(bytes);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets its commas before 2 and 5, and `i > 0`
        // keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped + " bytes";
}

} // namespace

uint64_t InflateBound::mostUnpackedFrom(uint64_t packed)
{
    // Dividing first avoids a product that wraps around to a small bound. 1 MB gives 100 MB here
    // and is raised to 256 MB below; 50 MB gives 5 GB and is cut to 4 GB.
    const uint64_t inProportion =
        packed > std::numeric_limits<uint64_t>::max() / BytesPerPackedByte ? MostRead : packed * BytesPerPackedByte;
    return std::min(std::max(AlwaysRead, inProportion), MostRead);
}

std::string InflateBound::refusal(std::string_view what, uint64_t packed, std::optional<uint64_t> unpacked)
{
    const uint64_t most = mostUnpackedFrom(packed);
    // Rounded alike, a size and the bound that it passes would read as the same.
    const bool closeToTheBound = unpacked && sizeInWords(*unpacked) == sizeInWords(most);
    // 256,000,001 and 256,000,000 would both read "256 MB", so both are then written digit by
    // digit.
    const auto inWords = [&](uint64_t bytes) { return closeToTheBound ? exactSize(bytes) : sizeInWords(bytes); };
    const std::string size = unpacked ? inWords(*unpacked) : "more than " + inWords(most);
    return std::string(what) + " unpacks from " + sizeInWords(packed) + " to " + size +
           ", more than is read: " + inWords(most) + " here (beyond " + sizeInWords(AlwaysRead) + ", " +
           std::to_string(BytesPerPackedByte) + " times the packed size, and " + sizeInWords(MostRead) + " at most).";
}

} // namespace Yx
