#pragma once

#include "points/BinaryFile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Yx::Ply {

enum class Format { Ascii, LittleEndian, BigEndian };
enum class Type { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float, Double };

constexpr size_t sizeOf(Type type)
{
    constexpr size_t Sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return Sizes[size_t(type)];
}

struct Property {
    std::string name;
    Type type;
    std::optional<Type> countType; ///< Of a list.
};

struct Element {
    std::string name;
    uint64_t count;
    std::vector<Property> properties;

    /// In a binary file; nothing when a list makes it vary.
    std::optional<size_t> recordSize() const;
};

struct Header {
    Format format = Format::Ascii;
    std::vector<Element> elements;
    uint64_t bytes = 0;
    uint64_t lines = 0;

    static Header read(const BinaryFile& file);
};

/// Tells what a file holds after the records that its header counts, given in pieces that each end a line:
/// "line 11, "1 1 1"", "the 3 lines from line 11, "1 1 1", on" or "the 24 bytes from byte 120 on". Blank lines are
/// nothing.
class LeftOver {
public:
    /// From `offset`, which begins `line`.
    LeftOver(Format format, uint64_t offset, uint64_t line) : m_format(format), m_offset(offset), m_line(line) {}

    void add(std::string_view text);
    /// Of a binary file, whose bytes need not be read to be told.
    void addBytes(uint64_t count) { m_bytes += count; }
    /// Empty where nothing was added but blanks.
    std::string told() const;

private:
    Format m_format;
    uint64_t m_offset, m_line;
    uint64_t m_bytes = 0, m_lines = 0, m_firstLine = 0;
    std::string m_first;
};

/// Throws the PointDataError for a fault at `place`, such as "line 7".
[[noreturn]] void fail(const BinaryFile& file, const std::string& place, const std::string& fault);

/// Removes the next word from `text` and returns it; empty at the end.
inline std::string_view takeWord(std::string_view& text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const char* const first = std::find_if_not(text.begin(), text.end(), isBlank);
    const char* const last = std::find_if(first, text.end(), isBlank);
    text = {last, text.end()};
    return {first, last};
}

/// Removes the next line from `text` and returns it without its line feed.
inline std::string_view takeLine(std::string_view& text)
{
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    return line;
}

} // namespace Yx::Ply
