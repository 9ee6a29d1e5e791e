/*
 * Draws 128-bit identifiers from a random generator and converts them to and from hexadecimal
 * text, the high half first.
 */
#include "base/Uuid.h"

#include <charconv>
#include <cinttypes>
#include <random>

namespace Yx {

Uuid Uuid::generate()
{
    // One generator for each thread, seeded on its first use, so concurrent calls need no lock.
    thread_local std::mt19937_64 random = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return {random(), random()};
}

Uuid Uuid::fromString(const String& text)
{
    constexpr size_t half = 16;
    const std::string digits = text.utf8();
    const auto read = [&](size_t from, uint64_t& bits) {
        const char* end = digits.data() + from + half;
        // Parsing halts at the first character that is not a hexadecimal digit, so reaching the
        // end proves all 16 valid.
        return std::from_chars(end - half, end, bits, 16).ptr == end;
    };
    Uuid id;
    return digits.size() == 2 * half && read(0, id.high) && read(half, id.low) ? id : NIL;
}

String Uuid::toString() const
{
    return String::printf("%016" PRIx64 "%016" PRIx64, high, low);
}

String Uuid::str() const
{
    const String digits = toString();
    const std::string text = digits.utf8();
    return String(text.substr(0, 8) + '-' + text.substr(8, 4) + '-' + text.substr(12, 4) + '-' + text.substr(16, 4) +
                  '-' + text.substr(20));
}

} // namespace Yx
