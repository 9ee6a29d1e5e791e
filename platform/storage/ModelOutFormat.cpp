/*
 * Builds the text by appending to one string, where each record starts a line, each value brings
 * its own leading blank, and the depth of open blocks sets the indentation.
 */
#include "storage/ModelOutFormat.h"

#include <charconv>

namespace Yx {

template <class T>
ModelOutFormat& ModelOutFormat::writeNumber(T value)
{
    // Without a precision, `to_chars` writes the shortest digits that read back exactly, at most
    // 24 characters for a double, so 32 suffice.
    char digits[32];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    // Without a sign, "inf" and "nan" would be keywords.
    m_text += digits[0] > '9' ? " +" : " ";
    m_text.append(digits, end - digits);
    return *this;
}

template ModelOutFormat& ModelOutFormat::writeNumber(int64_t);
template ModelOutFormat& ModelOutFormat::writeNumber(uint64_t);
template ModelOutFormat& ModelOutFormat::writeNumber(float);
template ModelOutFormat& ModelOutFormat::writeNumber(double);

ModelOutFormat& ModelOutFormat::operator<<(const String& text)
{
    m_text += " \"";
    for (char c : text.utf8()) {
        if (c == '"' || c == '\\')
            m_text += '\\';
        m_text += c;
    }
    m_text += '"';
    return *this;
}

ModelOutFormat& ModelOutFormat::writeBytes(std::span<const std::byte> bytes)
{
    m_text += " #" + std::to_string(bytes.size()) + ':';
    m_text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return *this;
}

void ModelOutFormat::startLine(std::string_view text)
{
    // The break comes before a line, not after it, so that values and a brace can still join the
    // latest record.
    if (!m_text.empty())
        m_text += '\n';
    m_text.append(m_depth, '\t').append(text);
}

bool ModelOutFormat::startBlock()
{
    if (m_depth == MaxBlockDepth) {
        m_status = Result::OutOfRange;
        return false;
    }
    m_text += " {";
    ++m_depth;
    return true;
}

void ModelOutFormat::endBlock()
{
    // Lowered first, so that the brace lines up with the record that opened the block.
    --m_depth;
    startLine("}");
}

} // namespace Yx
