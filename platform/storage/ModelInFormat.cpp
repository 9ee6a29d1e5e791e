/*
 * Parses text by cutting what is consumed off the front of one view, `m_rest`. Looking ahead drops
 * leading blanks, so after a `peek` the next item is at the very front. Malformed text ends in
 * `require`, which empties the view; an empty view looks like the end of a block, so the reading
 * and skipping loops stop by themselves.
 */
#include "storage/ModelInFormat.h"

#include <charconv>

namespace Yx {
namespace {

constexpr char StartOfBlock = '{', EndOfBlock = '}', Quote = '"', Escape = '\\', StartOfBytes = '#';

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

bool startsKeyword(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

/// True when all of `text` is one number.
bool parse(std::string_view text, auto& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

bool ModelInFormat::require(bool condition)
{
    if (!condition) {
        m_status = Result::StreamError;
        m_rest = {};
    }
    return condition;
}

bool ModelInFormat::atEnd()
{
    while (!m_rest.empty() && isSpace(m_rest.front()))
        m_rest.remove_prefix(1);
    return m_rest.empty();
}

bool ModelInFormat::atValue()
{
    const char next = peek();
    return next != StartOfBlock && next != EndOfBlock && !startsKeyword(next);
}

/// The end of the text ends the outermost level as a brace ends a block.
char ModelInFormat::peek()
{
    return atEnd() ? EndOfBlock : m_rest.front();
}

std::string_view ModelInFormat::peekWord()
{
    if (atEnd())
        return {};
    const auto endsWord = [](char c) { return isSpace(c) || c == StartOfBlock || c == EndOfBlock; };
    // A quote or '#' does not end a word, so `12"a"` is one word and fails as a number.
    return {m_rest.begin(), std::ranges::find_if(m_rest, endsWord)};
}

std::string_view ModelInFormat::getKeyword()
{
    return startsKeyword(peek()) ? peekWord() : std::string_view();
}

bool ModelInFormat::accept(std::string_view keyword)
{
    if (keyword.empty() || getKeyword() != keyword)
        return false;
    m_rest.remove_prefix(keyword.size());
    return true;
}

void ModelInFormat::nextKeyword()
{
    accept(getKeyword());
    skipRestOfRecord();
}

void ModelInFormat::skipLeading(std::string_view keyword)
{
    while (accept(keyword))
        skipRestOfRecord();
}

template <class T>
bool ModelInFormat::readNumber(T& value)
{
    const std::string_view word = peekWord();
    m_rest.remove_prefix(word.size());
    // `from_chars` takes no leading plus, which the writer puts before inf and nan, so one is
    // dropped. An empty word, as before a brace, fails.
    return require(parse(word.substr(word.starts_with('+')), value));
}

template bool ModelInFormat::readNumber(int64_t&);
template bool ModelInFormat::readNumber(uint64_t&);
template bool ModelInFormat::readNumber(float&);
template bool ModelInFormat::readNumber(double&);

std::string ModelInFormat::readQuoted()
{
    std::string text;
    if (!require(peek() == Quote))
        return text;
    size_t at = 1;
    for (; at < m_rest.size() && m_rest[at] != Quote; ++at) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // text.
        if (m_rest[at] == Escape && at + 1 < m_rest.size())
            ++at;
        text += m_rest[at];
    }
    // Consumes the closing quote too. Where there is none, `at` has reached the size of the rest,
    // so one more is too many and `readRaw` fails.
    readRaw(at + 1);
    return text;
}

ModelInFormat& ModelInFormat::operator>>(String& text)
{
    if (const std::string utf8 = readQuoted(); m_status == Result::Ok)
        text = utf8;
    return *this;
}

ModelInFormat& ModelInFormat::operator>>(Uuid& uuid)
{
    if (const std::string digits = readQuoted(); m_status == Result::Ok)
        uuid = Uuid::fromString(digits);
    return *this;
}

size_t ModelInFormat::readCount()
{
    // A blank and one character, as in " 7". With 600 characters left at most 300 values fit, so a
    // count of 1000 is refused before a list grows.
    constexpr size_t ShortestValue = 2;
    const auto count = get<size_t>();
    return require(count <= m_rest.size() / ShortestValue) ? count : 0;
}

std::span<const std::byte> ModelInFormat::readBytes()
{
    size_t count = 0;
    if (!require(peek() == StartOfBytes))
        return {};
    const size_t colon = m_rest.find(':');
    if (!require(colon != m_rest.npos && parse(m_rest.substr(1, colon - 1), count)))
        return {};
    m_rest.remove_prefix(colon + 1);
    return readRaw(count);
}

std::span<const std::byte> ModelInFormat::readRaw(size_t count)
{
    if (!require(count <= m_rest.size()))
        return {};
    const auto bytes = std::as_bytes(std::span(m_rest.data(), count));
    m_rest.remove_prefix(count);
    return bytes;
}

/// A keyword or a value.
void ModelInFormat::skipItem()
{
    // Quoted text and bytes are taken whole, since a brace or letter inside them is content, not
    // structure.
    switch (peek()) {
    case Quote: readQuoted(); break;
    case StartOfBytes: readBytes(); break;
    default: readRaw(peekWord().size());
    }
}

void ModelInFormat::skipRestOfRecord()
{
    for (char next = peek(); next != EndOfBlock && !startsKeyword(next); next = peek()) {
        if (next == StartOfBlock) {
            m_rest.remove_prefix(1);
            skipPastEndOfBlock();
        } else {
            skipItem();
        }
    }
}

void ModelInFormat::skipPastEndOfBlock()
{
    // `open` counts the blocks still to be closed, from 1 for the one already entered: `a { b } }`
    // takes it to 2, 1 and 0. Text that ends sooner is an error.
    for (size_t open = 1; open > 0 && require(!atEnd());) {
        const char next = peek();
        if (next == StartOfBlock || next == EndOfBlock) {
            open = next == StartOfBlock ? open + 1 : open - 1;
            m_rest.remove_prefix(1);
        } else {
            skipItem();
        }
    }
}

bool ModelInFormat::enterBlock()
{
    if (!require(peek() == StartOfBlock && m_depth < MaxBlockDepth))
        return false;
    m_rest.remove_prefix(1);
    ++m_depth;
    return true;
}

void ModelInFormat::leaveBlock()
{
    // The contents may stop early, but only at this block's own level, since the count of open
    // braces starts at 1.
    skipPastEndOfBlock();
    --m_depth;
}

} // namespace Yx
