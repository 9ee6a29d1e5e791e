#pragma once

#include <cstdint>
#include <string_view>

namespace Trigon {

enum class NumberRead { Whole, NotANumber, OutOfRange };

/// A word of an OBJ statement read as one number, as C writes it: "0,5", "0x10" and "1junk" are no numbers, where the
/// parser's own reading stops at the first character that does not fit. "nan" and "inf" are numbers. One too small
/// for a double reads as 0; one too large is out of range.
NumberRead readNumber(std::string_view word, double& value);

/// The same for an integer, such as an index of a face: "3.5" and "3,4" are none. One beyond 64 bits is out of range.
NumberRead readInteger(std::string_view word, int64_t& value);

} // namespace Trigon
