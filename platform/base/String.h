#pragma once

#include "base/Namespaces.h"

#include <compare>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Kw_1_1 {

struct StringVal;

/// Wide text, shared between copies. Narrow text that goes in or comes out is UTF-8; numbers ignore the locale.
/// A null string (the default) reads and compares like the empty one; only `isNull` tells them apart.
/// Narrow text need not be valid UTF-8, as a file's name need not be: each byte that is not part of valid UTF-8 is
/// kept as a character of its own, U+DC80 to U+DCFF, so that `utf8` and `path` give back the very bytes.
class String {
public:
    static constexpr size_t npos = std::wstring_view::npos;
    static const String NIL;
    static const String EMPTY;

    constexpr String() = default;
    String(std::wstring text);
    String(std::wstring_view text) : String(std::wstring(text)) {}
    String(const wchar_t* text) : String(std::wstring(text)) {}
    /// Bytes that are not valid UTF-8 are kept as they are (see above).
    String(std::string_view utf8);
    String(const std::string& utf8) : String(std::string_view(utf8)) {}
    String(const char* utf8) : String(std::string_view(utf8)) {}
    String(std::nullptr_t) = delete;
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(String other) noexcept;
    ~String();

    [[gnu::format(printf, 1, 2)]] static String printf(const char* format, ...);
    /// `value` with `decimals` places, as every figure shown to users is printed: a value that rounds to zero shows
    /// no sign, since "-0.000" tells of a direction that the figure no longer has.
    static String figure(double value, int decimals);
    static String fromPath(const std::filesystem::path& path) { return path.string(); }

    bool isNull() const { return !m_value; }
    bool isEmpty() const { return view().empty(); }
    size_t length() const { return view().size(); }
    std::wstring_view view() const;
    wchar_t operator[](size_t index) const { return view()[index]; }

    /// The bytes that came in, where they were not UTF-8.
    std::string utf8() const;
    /// For people: a byte kept because it was not UTF-8 reads as its Latin-1 character, or U+FFFD where that is a
    /// control character. Text that came in as UTF-8 stays as it is.
    String readable() const;
    /// One Latin-1 byte a character of the readable text, '?' for the rest. This is what fonts draw.
    std::string stringAnsi() const;
    std::filesystem::path path() const { return utf8(); }

    size_t find(const String& text, size_t from = 0) const { return view().find(text.view(), from); }
    bool contains(const String& text) const { return find(text) != npos; }
    bool startsWith(const String& text) const { return view().starts_with(text.view()); }
    bool endsWith(const String& text) const { return view().ends_with(text.view()); }
    String substr(size_t from, size_t count = npos) const { return view().substr(std::min(from, length()), count); }
    String toLower() const;

    int compare(const String& other) const { return view().compare(other.view()); }
    int compareIgnoreCase(const String& other) const { return toLower().compare(other.toLower()); }
    friend bool operator==(const String& a, const String& b) { return a.m_value == b.m_value || a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const String& a, const String& b) { return a.compare(b) <=> 0; }

    String& operator+=(const String& text);
    friend String operator+(String a, const String& b) { return a += b; }

    /// Appending. Floating-point numbers get the fewest digits that read back to the same value.
    String& operator<<(const String& text) { return *this += text; }
    String& operator<<(const char* utf8) { return *this += utf8; }
    String& operator<<(const wchar_t* text) { return *this += text; }
    String& operator<<(bool value) { return *this += value ? "1" : "0"; }
    String& operator<<(int value) { return *this += std::to_string(value); }
    String& operator<<(unsigned value) { return *this += std::to_string(value); }
    String& operator<<(size_t value) { return *this += std::to_string(value); }
    String& operator<<(float value);
    String& operator<<(double value);

private:
    constexpr explicit String(StringVal& immortal) : m_value(&immortal) {}

    StringVal* m_value = nullptr;
};

/// Orders without regard to case.
struct StringLess {
    bool operator()(const String& a, const String& b) const { return a.compareIgnoreCase(b) < 0; }
};
/// The same order, as settings maps name it.
using StringLess2 = StringLess;

/// A sentence as it goes on after a name and a colon, "hall.ply: the texture of ...": its leading capital made small,
/// where that of a name such as "PLY", "ImageTexture" or "VR", a word with a capital after its first letter, stays.
std::string goingOnAfterColon(std::string_view sentence);
/// "NAME: sentence", the sentence going on as above.
String afterName(const String& name, const String& sentence);

std::ostream& operator<<(std::ostream& out, const std::same_as<String> auto& text)
{
    return out << text.utf8();
}

} // namespace Kw_1_1

template <>
struct std::hash<Kw_1_1::String> {
    size_t operator()(const Kw_1_1::String& text) const { return std::hash<std::wstring_view>()(text.view()); }
};
