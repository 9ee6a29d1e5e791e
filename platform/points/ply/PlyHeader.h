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
