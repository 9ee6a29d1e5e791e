#pragma once

#include <cstdint>

namespace Yx {

/// Bits that look random and depend on nothing but the argument.
constexpr uint64_t scramble(uint64_t bits)
{
    bits = (bits ^ bits >> 31) * 0x9E3779B97F4A7C15;
    bits = (bits ^ bits >> 29) * 0xD1B54A32D192ED03;
    return bits ^ bits >> 32;
}

/// From -1 to 1, out of one of the four 16-bit lanes.
constexpr double signedUnit(uint64_t bits, unsigned lane = 0)
{
    return double(bits >> 16 * lane & 0xFFFF) / 0x8000 - 1;
}

} // namespace Yx
