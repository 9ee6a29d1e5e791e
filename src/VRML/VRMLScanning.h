#pragma once

#include "VRML/VRMLParseSkel.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

/// Between the generated scanner and grammar of the VRML reader. One parse at a time in the process.
namespace Yx3d {

/// Of the text being scanned, counted from 1.
extern int vrmlScanLine;

/// The scanner's words for a "[" within an open list, and for a "]" that closes none.
inline constexpr const char* vrmlNestedList = "Syntaxfehler: Doppelte [";
inline constexpr const char* vrmlUnopenedList = "Ueberzaehlige ]";
/// The most characters of one token, such as a string.
inline constexpr int vrmlLongestToken = 8191;

/// Makes the next token one value of the kind that `valueToken` names; 0 reads no value.
void vrmlExpect(int valueToken);
/// The grammar's next token; 0 at the end of the input, and for ever after a fatal error.
int vrmlScan();
/// Whether a fatal error has ended the scan. Its message is the parse's error, not what the grammar makes of the end.
bool vrmlScanFailed();
/// Whether the scan ended at a character where no token can start, outside a field value, rather than at the end of
/// the input.
bool vrmlScanStopped();
/// Why the scan ended where a value was due, such as ""q" is not a number"; empty when it did not, or when what
/// stopped it says no more than the latest token.
std::string vrmlWhyNoValue();
/// The text of the latest token.
const char* vrmlLastText();
/// The name of the field type whose values `valueToken` stands for.
const char* vrmlTypeName(int valueToken);
/// The width and height of an image value's header.
bool readImageSize(const char* text, long long& width, long long& height);

/// An integer as VRML writes one, decimal or hexadecimal, either behind a sign. Hexadecimal digits give the 32 bits of
/// the value, so that 0xFFFFFFFF is -1, as a pixel's four bytes are; nothing for a word whose value 32 bits cannot
/// hold.
std::optional<int32_t> vrmlInt32(std::string_view word);

void vrmlStartScan(std::istream& in);
void vrmlParse();
/// Forgets the input, the buffer and the mode.
void vrmlEndScan();

} // namespace Yx3d
