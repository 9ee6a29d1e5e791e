#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Yx {

/// How far packed bytes are unpacked: a model file's entry, or a file read through gzip. Deflate makes up to a
/// thousand bytes of one, so a small file could ask for gigabytes; what real files hold packs to a few times less
/// at most. Beyond `AlwaysRead`, at most `BytesPerPackedByte` times the packed size is read, and never more than
/// `MostRead`.
struct InflateBound {
    static constexpr uint64_t AlwaysRead = 256'000'000;
    static constexpr uint64_t BytesPerPackedByte = 100;
    static constexpr uint64_t MostRead = 4'000'000'000;

    /// The most that `packed` bytes may unpack to.
    static uint64_t mostUnpackedFrom(uint64_t packed);
    static bool allows(uint64_t packed, uint64_t unpacked) { return unpacked <= mostUnpackedFrom(packed); }

    /// The sentence that refuses `what` (such as `The entry "Model"`), which unpacks from `packed` bytes to
    /// `unpacked`, or to more than is read when that is not known.
    static std::string refusal(std::string_view what, uint64_t packed, std::optional<uint64_t> unpacked = {});
};

} // namespace Yx
