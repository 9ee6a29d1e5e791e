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

} // namespace

uint64_t InflateBound::mostUnpackedFrom(uint64_t packed)
{
    const uint64_t inProportion =
        packed > std::numeric_limits<uint64_t>::max() / BytesPerPackedByte ? MostRead : packed * BytesPerPackedByte;
    return std::min(std::max(AlwaysRead, inProportion), MostRead);
}

std::string InflateBound::refusal(std::string_view what, uint64_t packed, std::optional<uint64_t> unpacked)
{
    const std::string size = unpacked ? sizeInWords(*unpacked) : "more than " + sizeInWords(mostUnpackedFrom(packed));
    return std::string(what) + " unpacks from " + sizeInWords(packed) + " to " + size + ", more than is read: beyond " +
           sizeInWords(AlwaysRead) + ", " + std::to_string(BytesPerPackedByte) + " times the packed size, and " +
           sizeInWords(MostRead) + " at most.";
}

} // namespace Yx
