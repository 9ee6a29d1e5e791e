/*
 * Turns attribute values into text and back. toText walks a value with append, which recurses
 * through lists; fromText and appendFromText hand the text to a Scanner, whose read overloads call
 * one another for elements and components. The value's type settles the form at compile time. A
 * String standing alone is copied as it is, but inside a list it is quoted, so that blanks and
 * braces in it do not end it.
 */
#include "model/ValueText.h"

#include <charconv>
#include <span>

namespace Yx {
namespace {

template <class T>
constexpr bool isList = false;
template <class T>
constexpr bool isList<std::vector<T>> = true;

/// The number type of a vector or matrix, and how many it has.
template <class T>
using ElementOf = std::remove_cvref_t<decltype(std::declval<T>()[0])>;
// Worked out from sizes, so T must hold nothing but its numbers: four doubles give 32 / 8 = 4.
// Another field could count as further numbers.
template <class T>
constexpr size_t elementCount = sizeof(T) / sizeof(ElementOf<T>);

// Puts a backslash before quotes and backslashes, which Scanner takes off again: a"b becomes
// "a\"b".
void appendQuoted(String& text, const String& value)
{
    std::wstring quoted = L"\"";
    for (const wchar_t c : value.view()) {
        if (c == L'"' || c == L'\\')
            quoted += L'\\';
        quoted += c;
    }
    text << String(quoted + L'"');
}

// Two vectors in a list become "{ 1, 2, 3 4, 5, 6 } ". Nothing marks where one ends, because the
// reader counts components.
template <class T>
void append(String& text, const T& value)
{
    if constexpr (std::is_arithmetic_v<T>) {
        text << value;
    } else if constexpr (std::is_same_v<T, String>) {
        appendQuoted(text, value);
    } else if constexpr (isList<T>) {
        text << "{";
        for (const auto& element : value)
            append(text << " ", element);
        text << " } ";
    } else {
        for (size_t i = 0; i < elementCount<T>; ++i)
            text << (i ? ", " : "") << value[i];
    }
}

/// Takes values off the front of a text. Every read either consumes something or fails.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_rest(text) {}

    template <class T>
    bool read(T& value)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            // from_chars accepts a minus sign but no plus.
            take("+");
            if constexpr (std::is_integral_v<T>) {
                // The prefix has to go first, or from_chars would read the 0 and stop at the x.
                // "-0x10" is read as 16, then negated.
                if (take("0x") || take("0X"))
                    return readHexadecimal(value);
                if constexpr (std::is_signed_v<T>) {
                    if (take("-0x") || take("-0X")) {
                        const bool read = readHexadecimal(value);
                        value = T(-value);
                        return read;
                    }
                }
            }
            const auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), value);
            m_rest.remove_prefix(end - m_rest.data());
            return error == std::errc();
        } else {
            for (size_t i = 0; i < elementCount<T>; ++i) {
                if (!read(value[i]))
                    return false;
            }
            return true;
        }
    }

    // from_chars does not take a bool, hence this overload. Any number but zero is true, even 0.5.
    bool read(bool& value)
    {
        double number = 0;
        if (take("true") || take("TRUE"))
            number = 1;
        else if (!take("false") && !take("FALSE") && !read(number))
            return false;
        value = number != 0;
        return true;
    }

    bool read(String& value)
    {
        if (!take("\""))
            return false;
        std::string bytes;
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // loop.
        for (; !m_rest.empty() && m_rest.front() != '"'; m_rest.remove_prefix(1)) {
            if (m_rest.front() == '\\' && m_rest.size() > 1)
                m_rest.remove_prefix(1);
            bytes += m_rest.front();
        }
        value = bytes;
        return take("\"");
    }

    template <class T>
    bool read(std::vector<T>& list)
    {
        list.clear();
        if (!take("{"))
            return false;
        // If the text ends before the brace, the element's read fails and ends the loop. An
        // element read only in part is not added.
        while (!take("}")) {
            T element{};
            if (!read(element))
                return false;
            list.push_back(std::move(element));
        }
        return true;
    }

    /// Whether only separators are left.
    bool atEnd()
    {
        take({});
        return m_rest.empty();
    }

private:
    /// "0x" alone is a whole number, zero.
    template <class T>
    bool readHexadecimal(T& value)
    {
        value = 0;
        const auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), value, 16);
        const bool noDigits = end == m_rest.data();
        m_rest.remove_prefix(end - m_rest.data());
        return error == std::errc() || noDigits;
    }

    /// Skips separators and comments, then `word` if it comes next.
    bool take(std::string_view word)
    {
        for (;;) {
            // With only separators left, find_first_not_of gives npos and the minimum clears the
            // rest. Whatever is skipped here stays skipped, even when the word is not found.
            m_rest.remove_prefix(std::min(m_rest.find_first_not_of(" \t\r\n,"), m_rest.size()));
            if (!m_rest.starts_with('#'))
                break;
            m_rest.remove_prefix(std::min(m_rest.find('\n'), m_rest.size()));
        }
        const bool found = m_rest.starts_with(word);
        if (found)
            m_rest.remove_prefix(word.size());
        return found;
    }

    std::string_view m_rest;
};

} // namespace

template <class T>
String toText(const T& value)
{
    String text = String::EMPTY;
    if constexpr (std::is_same_v<T, String>)
        text += value;
    else
        append(text, value);
    return text;
}

template <class T>
bool fromText(const String& text, T& value)
{
    if constexpr (std::is_same_v<T, String>) {
        value = text;
        return true;
    } else {
        return Scanner(text.utf8()).read(value);
    }
}

template <class T>
bool fromText(std::string_view text, T& value)
{
    if constexpr (std::is_same_v<T, String>) {
        value = String(text);
        return true;
    } else {
        return Scanner(text).read(value);
    }
}

// Stricter than fromText: for an int, "12 abc" gives 12 there but fails here, because atEnd finds
// letters left over.
template <class T>
bool appendFromText(std::string_view text, std::vector<T>& list)
{
    T element{};
    if constexpr (std::is_same_v<T, String>) {
        element = String(text);
    } else {
        Scanner scanner(text);
        if (!scanner.read(element) || !scanner.atEnd())
            return false;
    }
    list.push_back(std::move(element));
    return true;
}

// The templates are defined here, not in the header, so each type used elsewhere must be
// instantiated here. appendFromText has its own lines below.
#define INSTANTIATE(name, T)                                                                                           \
    template String toText(const T&);                                                                                  \
    template bool fromText(const String&, T&);                                                                         \
    template bool fromText(std::string_view, T&);
YX_ATTRIBUTE_TYPES(INSTANTIATE)

template bool appendFromText(std::string_view, std::vector<int>&);
template bool appendFromText(std::string_view, std::vector<double>&);
template bool appendFromText(std::string_view, std::vector<String>&);
template bool appendFromText(std::string_view, std::vector<Vec2f>&);
template bool appendFromText(std::string_view, std::vector<Vec3f>&);

} // namespace Yx
