/*
 * Splits text into statements and serves them as a stream, each refill of the buffer holding
 * exactly one. While a reader that stops at the line end handles a statement, arguments() and
 * lineNumber() therefore still speak of that one.
 */
#include "mesh/ObjLines.h"

#include <algorithm>

namespace Trigon {
namespace {

constexpr std::string_view Blanks = " \t\n", ByteOrderMark = "\xEF\xBB\xBF";

/// These take a name, in which a '#' is a character like any other.
bool takesName(std::string_view statement)
{
    return !statement.starts_with('f') && !statement.starts_with('v');
}

} // namespace

std::string_view trimmed(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(Blanks), text.size()));
    return text.substr(0, text.find_last_not_of(Blanks) + 1);
}

std::vector<std::string_view> wordsOf(std::string_view text)
{
    // These are views into the caller's text, which must outlive them.
    std::vector<std::string_view> words;
    for (text = trimmed(text); !text.empty(); text = trimmed(text.substr(words.back().size())))
        words.push_back(text.substr(0, text.find_first_of(Blanks)));
    return words;
}

ObjLines::ObjLines(std::string text) : m_text(std::move(text)), m_rest(m_text)
{
    if (m_rest.starts_with(ByteOrderMark))
        m_rest.remove_prefix(ByteOrderMark.size());
}

std::string_view ObjLines::takeLine()
{
    const auto end = std::ranges::find_if(m_rest, [](char c) { return c == '\n' || c == '\r'; });
    const std::string_view line(m_rest.begin(), end);
    m_rest.remove_prefix(line.size());
    // CR, LF or the pair ends one line; at the end of the text there is nothing to drop.
    m_rest.remove_prefix(m_rest.starts_with("\r\n") ? 2 : std::min<size_t>(1, m_rest.size()));
    ++m_lineNumber;
    return trimmed(line);
}

bool ObjLines::next()
{
    if (m_rest.empty())
        return false;
    m_statement = takeLine();
    while (m_statement.ends_with('\\') && !m_statement.starts_with('#')) {
        m_statement.back() = ' ';
        m_statement += takeLine();
    }
    if (!takesName(m_statement))
        m_statement.resize(std::min(m_statement.find('#'), m_statement.size()));
    // Even an empty line yields this character, so underflow() has one to return, and arguments()
    // finds a blank after a lone keyword.
    m_statement += '\n';
    return true;
}

std::string_view ObjLines::arguments() const
{
    return trimmed(std::string_view(m_statement).substr(m_statement.find_first_of(Blanks)));
}

ObjLines::int_type ObjLines::underflow()
{
    if (!next())
        return traits_type::eof();
    setg(m_statement.data(), m_statement.data(), m_statement.data() + m_statement.size());
    return traits_type::to_int_type(m_statement.front());
}

} // namespace Trigon
