/*
 * Holds wide text in counted `StringVal` objects that copies of a `String` share, and converts it
 * from and to UTF-8. Empty text uses the one `emptyValue`, which is neither counted nor deleted; a
 * null pointer stands for the null string. Appending changes the text in place only for a sole
 * owner. `decodeOne` and `encodeOne` are a pair: what one makes of an invalid byte, the other must
 * turn back into that byte.
 */
#include "base/String.h"

#include "base/FieldFigure.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace Kw_1_1 {

struct StringVal {
    std::atomic<uint32_t> count;
    std::wstring text;
};

namespace {

// Initialised at compile time, so that static objects in other sources can use empty strings in
// their constructors.
constinit StringVal emptyValue{1, {}};

constexpr char32_t LastCodePoint = 0x10FFFF;
/// A byte that is not part of valid UTF-8 stands for itself as one of these, which valid UTF-8 never gives.
constexpr char32_t FirstEscapedByte = 0xDC80, LastEscapedByte = 0xDCFF;
constexpr char32_t FirstSurrogate = 0xD800, LastSurrogate = 0xDFFF;
constexpr char32_t ReplacementCharacter = 0xFFFD, FirstPrintableLatin1 = 0xA0;

bool isEscapedByte(char32_t code)
{
    return code >= FirstEscapedByte && code <= LastEscapedByte;
}

locale_t neutralLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    return locale;
}

/// Takes one character off the front of `bytes`.
wchar_t decodeOne(std::string_view& bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    // 0xC0 and 0xC1 could only begin overlong forms, so they count as single bytes, as do stray
    // continuation bytes.
    const size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

    // The mask strips the length bits: for C3 A9 it leaves 3, and 3 << 6 | 0x29 is U+00E9.
    char32_t code = lead & (0x7F >> length);
    size_t used = 1;
    for (; used < length && used < bytes.size() && (bytes[used] & 0xC0) == 0x80; ++used)
        code = code << 6 | (bytes[used] & 0x3F);

    const bool isSurrogate = code >= FirstSurrogate && code <= LastSurrogate;
    // Encoded surrogates must fail here, or the bytes ED B2 80 would decode to U+DC80 and be
    // written back as the single byte 80. ASCII fails too, by its length, and is returned as it is
    // below.
    const bool valid =
        length > 1 && used == length && code >= smallestOfLength[length] && code <= LastCodePoint && !isSurrogate;
    // After a bad sequence only its first byte is taken, and the next is decoded afresh: E2 82 41
    // gives U+DCE2, U+DC82 and "A".
    bytes.remove_prefix(valid ? length : 1);
    if (valid)
        return static_cast<wchar_t>(code);
    return static_cast<wchar_t>(lead < 0x80 ? lead : FirstEscapedByte + (lead - 0x80));
}

std::wstring decode(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    while (!bytes.empty())
        text += decodeOne(bytes);
    return text;
}

void encodeOne(char32_t code, std::string& bytes)
{
    if (isEscapedByte(code)) {
        bytes += static_cast<char>(code - FirstEscapedByte + 0x80);
        return;
    }
    if (code > LastCodePoint)
        code = U'\uFFFD';
    const int trailing = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    constexpr unsigned leadMark[] = {0, 0xC0, 0xE0, 0xF0};
    // U+20AC has two trailing bytes: E0 | 2 gives E2, then the loop adds 82 and AC.
    bytes += static_cast<char>(leadMark[trailing] | code >> 6 * trailing);
    for (int i = trailing - 1; i >= 0; --i)
        bytes += static_cast<char>(0x80 | (code >> 6 * i & 0x3F));
}

// A template, so that a float is not widened first: 0.1f gives "0.1", where as a double it would
// give 0.10000000149011612.
template <class T>
String shortestForm(T value)
{
    char digits[32];
    return std::string_view(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

} // namespace

constinit const String String::NIL;
constinit const String String::EMPTY(emptyValue);

String::String(std::wstring text) : m_value(text.empty() ? &emptyValue : new StringVal{1, std::move(text)}) {}

String::String(std::string_view utf8) : String(decode(utf8)) {}

String::String(const String& other) : m_value(other.m_value)
{
    if (m_value && m_value != &emptyValue)
        ++m_value->count;
}

String::String(String&& other) noexcept : m_value(std::exchange(other.m_value, nullptr)) {}

String& String::operator=(String other) noexcept
{
    // `other` is a copy already, so assigning a string to itself works, and its destructor
    // releases the old text.
    std::swap(m_value, other.m_value);
    return *this;
}

String::~String()
{
    if (m_value && m_value != &emptyValue && --m_value->count == 0)
        delete m_value;
}

String String::figure(double value, int decimals)
{
    return printf("%.*f", decimals, figureValue(value, decimals));
}

String String::printf(const char* format, ...)
{
    // Changes the locale of this thread only, so that decimals get a point. It has to be put back
    // before any return.
    const locale_t previous = uselocale(neutralLocale());
    char* bytes = nullptr;
    va_list arguments;
    va_start(arguments, format);
    const int length = vasprintf(&bytes, format, arguments);
    va_end(arguments);
    uselocale(previous);
    if (length < 0)
        return EMPTY;

    String text(std::string_view(bytes, length));
    std::free(bytes);
    return text;
}

std::wstring_view String::view() const
{
    return m_value ? std::wstring_view(m_value->text) : L"";
}

std::string String::utf8() const
{
    std::string bytes;
    bytes.reserve(length());
    for (const wchar_t c : view())
        encodeOne(c, bytes);
    return bytes;
}

std::string String::stringAnsi() const
{
    std::string bytes;
    const String shown = readable();
    // A kept byte E9 becomes its Latin-1 character and comes out as E9 again; a kept 80 reads as
    // U+FFFD and so becomes '?'.
    for (const char32_t c : shown.view())
        bytes += c <= 0xFF ? static_cast<char>(c) : '?';
    return bytes;
}

String String::readable() const
{
    if (std::ranges::none_of(view(), [](char32_t c) { return isEscapedByte(c); }))
        return *this;
    std::wstring text(view());
    for (wchar_t& c : text) {
        if (!isEscapedByte(c))
            continue;
        const char32_t byte = c - FirstEscapedByte + 0x80;
        c = static_cast<wchar_t>(byte >= FirstPrintableLatin1 ? byte : ReplacementCharacter);
    }
    return text;
}

String String::toLower() const
{
    std::wstring text(view());
    // `newlocale` can fail and return null, which `towlower_l` must not be given.
    for (wchar_t& c : text)
        c = neutralLocale() ? towlower_l(c, neutralLocale()) : std::towlower(c);
    return text;
}

String& String::operator+=(const String& text)
{
    // With a count of 1 no other string sees the change. Otherwise a new value is built and the
    // other holders keep the old text.
    if (m_value && m_value != &emptyValue && m_value->count == 1)
        m_value->text += text.view();
    else
        *this = String(std::wstring(view()).append(text.view()));
    return *this;
}

String& String::operator<<(float value)
{
    return *this += shortestForm(value);
}

String& String::operator<<(double value)
{
    return *this += shortestForm(value);
}

std::string goingOnAfterColon(std::string_view sentence)
{
    std::string text(sentence);
    const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto firstWord = std::string_view(text).substr(0, text.find_first_of(" :,"));
    // "The texture" becomes "the texture" and "A file" becomes "a file", but "PLY" stays. A
    // capital at the front also means that `firstWord` is not empty, which `substr(1)` requires.
    if (text.size() > 1 && isUpper(text[0]) && std::ranges::none_of(firstWord.substr(1), isUpper))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

String afterName(const String& name, const String& sentence)
{
    // Goes through UTF-8, which brings back even the bytes that were not valid.
    return name + ": " + String(goingOnAfterColon(sentence.utf8()));
}

} // namespace Kw_1_1
