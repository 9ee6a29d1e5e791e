/*
 * Reads the text header of a PLY file into its format, its elements and their properties, and
 * describes data that is left over. Header::read loads the front of the file and gives it to a
 * parser that takes one line at a time: the first word picks the handler, which takes its words
 * from the rest of the line. Properties belong to the element named last, so the order of lines
 * matters. A fault ends the parsing with an exception that names the file and the line.
 */
#include "points/ply/PlyHeader.h"

#include "points/PointSource.h"
#include "storage/Files.h"

#include <charconv>
#include <fmt/format.h>
#include <map>

namespace Yx::Ply {

namespace {

// Bounds what is read in search of the end. A header that does not end within this many bytes is
// refused.
constexpr size_t LongestHeader = 1 << 20;

const std::map<std::string_view, Format>& formatNames()
{
    using enum Format;
    static const std::map<std::string_view, Format> names{
        {"ascii", Ascii}, {"binary_little_endian", LittleEndian}, {"binary_big_endian", BigEndian}};
    return names;
}

const std::map<std::string_view, Type>& typeNames()
{
    using enum Type;
    // Two spellings lead to each type. The lookup is case-sensitive.
    static const std::map<std::string_view, Type> names{
        {"char", Int8},   {"int8", Int8},     {"uchar", UInt8},   {"uint8", UInt8},
        {"short", Int16}, {"int16", Int16},   {"ushort", UInt16}, {"uint16", UInt16},
        {"int", Int32},   {"int32", Int32},   {"uint", UInt32},   {"uint32", UInt32},
        {"float", Float}, {"float32", Float}, {"double", Double}, {"float64", Double}};
    return names;
}

class HeaderParser {
public:
    explicit HeaderParser(const BinaryFile& file) : m_file(file) {}

    Header parse(std::string_view text)
    {
        const size_t size = text.size();
        if (startLine(text) != "ply")
            failHere(Yx::notAFileOf("PLY"));
        for (std::string_view keyword; (keyword = startLine(text)) != "end_header";) {
            // Text that runs out on any other line has no end_header. An end_header on the very
            // last line passes, because the loop condition sees it first.
            if (text.empty())
                failHere("the header has no end");
            parseLine(keyword);
        }
        if (!m_hasFormat)
            failHere("the header names no format");
        // What the lines consumed, and so the offset of the first record: of 200 bytes with 80
        // left over, 120 were header.
        m_header.bytes = size - text.size();
        // The header is moved out, so a parser serves for a single call.
        return std::move(m_header);
    }

private:
    std::string_view startLine(std::string_view& text)
    {
        // Counted before the line is looked at, so that failHere names the line being parsed.
        ++m_header.lines;
        m_line = takeLine(text);
        return takeWord(m_line);
    }

    void parseLine(std::string_view keyword)
    {
        if (keyword == "format") {
            m_header.format = lookUp(formatNames(), takeWord(m_line), "format");
            m_hasFormat = true;
        } else if (keyword == "element") {
            parseElement();
        } else if (keyword == "property") {
            parseProperty();
        } else if (!keyword.empty() && keyword != "comment" && keyword != "obj_info") {
            failHere("this line does not belong into a header");
        }
    }

    void parseElement()
    {
        Element element{std::string(takeWord(m_line))};
        // Records are found by the names of their elements and their properties, so a name must say which it is.
        failIfNamedBefore(m_elementLines, element.name, "the header names the element");
        // Property names need to be unique only within their element, so two elements may both
        // have an "x".
        m_propertyLines.clear();
        const std::string_view count = takeWord(m_line);
        const auto [end, error] = std::from_chars(count.begin(), count.end(), element.count);
        // The number has to fill the word: "12x" parses as 12 but stops before the x and is
        // refused. A missing count and one too large for the field set the error.
        if (error != std::errc() || end != count.end())
            failHere("the element has no valid count");
        m_header.elements.push_back(std::move(element));
    }

    void parseProperty()
    {
        if (m_header.elements.empty())
            failHere("a property comes before any element");
        Property property;
        std::string_view type = takeWord(m_line);
        // A list names two types, first that of its length. "list uchar int vertex_indices" gives
        // the count type UInt8, the type Int32 and then the name. A set countType is what marks a
        // property as a list.
        if (type == "list") {
            property.countType = lookUp(typeNames(), takeWord(m_line), "type");
            type = takeWord(m_line);
        }
        property.type = lookUp(typeNames(), type, "type");
        property.name = takeWord(m_line);
        failIfNamedBefore(m_propertyLines, property.name,
                          "the element " + quoted(m_header.elements.back().name) + " names the property");
        m_header.elements.back().properties.push_back(std::move(property));
    }

    /// Notes the line of the name, and fails where `names` has it already: "`subject` "x" twice, first at line 4".
    void failIfNamedBefore(std::map<std::string, size_t>& names, const std::string& name, const std::string& subject)
    {
        // try_emplace keeps the entry that is there, so `first` still holds the line of the
        // earlier use.
        const auto [first, isNew] = names.try_emplace(name, m_header.lines);
        if (!isNew)
            failHere(subject + " " + quoted(name) + " twice, first at line " + std::to_string(first->second));
    }

    // Cut to 32 characters, so that a file with overlong words cannot swell the message.
    static std::string quoted(std::string_view name) { return "\"" + std::string(name.substr(0, 32)) + "\""; }

    template <class T>
    T lookUp(const std::map<std::string_view, T>& names, std::string_view name, const std::string& what) const
    {
        const auto found = names.find(name);
        if (found == names.end())
            failHere("the " + what + " " + quoted(name) + " is unknown");
        return found->second;
    }

    [[noreturn]] void failHere(const std::string& fault) const
    {
        fail(m_file, "line " + std::to_string(m_header.lines), fault);
    }

    const BinaryFile& m_file;
    Header m_header;
    std::string_view m_line;
    bool m_hasFormat = false;
    /// The lines that named each element, and each property of the last element.
    std::map<std::string, size_t> m_elementLines, m_propertyLines;
};

} // namespace

void fail(const BinaryFile& file, const std::string& place, const std::string& fault)
{
    throw PointDataError(Yx::cannotBeRead(file.path(), place, fault));
}

void LeftOver::add(std::string_view text)
{
    addBytes(text.size());
    if (m_format != Format::Ascii)
        return;
    // m_line moves on for blank lines too, while m_lines counts those with a word. Text has to
    // arrive in whole lines, since one split between two calls would count as two.
    for (; !text.empty(); ++m_line) {
        const std::string_view whole = takeLine(text);
        std::string_view rest = whole;
        if (const std::string_view word = takeWord(rest); !word.empty() && m_lines++ == 0) {
            const size_t first = size_t(word.data() - whole.data());
            // The word is a view into `whole`, so the difference of the pointers is its offset. Of
            // "  7 8 " the word starts at 2 and the last character that is not blank is at 4,
            // which leaves "7 8".
            m_first = whole.substr(first, whole.find_last_not_of(" \t\r") + 1 - first);
            m_firstLine = m_line;
        }
    }
}

// Empty when nothing is left over. Binary data is told in bytes, such as "the 3 bytes from byte
// 120 on", and text in lines, with the first of them quoted.
std::string LeftOver::told() const
{
    if (m_format != Format::Ascii) {
        if (m_bytes == 0)
            return {};
        return fmt::format("the {} byte{} from byte {} on", m_bytes, m_bytes == 1 ? "" : "s", m_offset);
    }
    if (m_lines == 0)
        return {};
    const std::string quoted = Yx::quotedWord(m_first);
    return m_lines == 1 ? fmt::format("line {}, {}", m_firstLine, quoted)
                        : fmt::format("the {} lines from line {}, {}, on", m_lines, m_firstLine, quoted);
}

std::optional<size_t> Element::recordSize() const
{
    size_t size = 0;
    for (const Property& property : properties) {
        // The length of a list varies from record to record, so one such property leaves the
        // element without a fixed size. An element without properties has the size 0.
        if (property.countType)
            return std::nullopt;
        size += sizeOf(property.type);
    }
    return size;
}

Header Header::read(const BinaryFile& file)
{
    std::string text(std::min<uint64_t>(LongestHeader, file.size()), '\0');
    // Trimmed to what was really read, or the zeros that filled the string would be parsed as
    // header text.
    text.resize(file.readSome(0, std::as_writable_bytes(std::span(text))));
    return HeaderParser(file).parse(text);
}

} // namespace Yx::Ply
