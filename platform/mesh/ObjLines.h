#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace Trigon {

std::string_view trimmed(std::string_view text);
std::vector<std::string_view> wordsOf(std::string_view text);

/// Hands the text of an OBJ or material file to the parser one statement at a time, so that whoever the parser calls
/// can see the statement and its line number. Joins continued lines, and drops a byte order mark.
class ObjLines : public std::streambuf {
public:
    explicit ObjLines(std::string text);

    /// Moves on to the next statement, as the parser does by reading. False at the end.
    bool next();
    std::string_view statement() const { return trimmed(m_statement); }
    /// The statement without its keyword.
    std::string_view arguments() const;
    size_t lineNumber() const { return m_lineNumber; }

protected:
    int_type underflow() override;

private:
    std::string_view takeLine();

    const std::string m_text;
    std::string_view m_rest;
    std::string m_statement;
    size_t m_lineNumber = 0;
};

} // namespace Trigon
