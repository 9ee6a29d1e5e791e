#include "Telling.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace Host {
namespace {

struct TypedNames {
    std::mutex lock;
    std::vector<std::filesystem::path> names;
};

TypedNames& typedNames()
{
    static TypedNames names;
    return names;
}

bool isTypedName(std::string_view word)
{
    auto& typed = typedNames();
    const std::scoped_lock lock(typed.lock);
    return std::ranges::any_of(typed.names, [&](const auto& name) { return name.string() == word; });
}

bool isLower(char c)
{
    return std::islower(static_cast<unsigned char>(c));
}

bool isUpper(char c)
{
    return std::isupper(static_cast<unsigned char>(c));
}

/// Whether a later word of the message's first clause is written as the words of a tool's name are, a capital and
/// lower-case letters ("Level on Surface: ..."); a file's name, with its dot, a quoted name or an abbreviation such as
/// JSON does not count.
bool firstClauseNamesSomething(std::string_view message)
{
    // The clause ends at a colon or with its sentence, after which a capital begins the next one.
    const std::string_view clause = message.substr(0, std::min(message.find(':'), message.find(". ")));
    size_t start = clause.find(' ');
    while (start != std::string_view::npos) {
        const size_t end = clause.find(' ', start + 1);
        const std::string_view word = clause.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        if (word.size() > 1 && isUpper(word[0]) && std::ranges::all_of(word.substr(1), isLower))
            return true;
        start = end;
    }
    return false;
}

/// Whether the message begins with a word of its sentence, as "There are no points" does: one capital and lower-case
/// letters, followed by a word in lower case, in a clause that names nothing with capitals. "VR View", "Level on
/// Surface: ..." and "hall.ptx" begin with names.
bool beginsWithCapitalizedWord(std::string_view message)
{
    const size_t space = message.find(' ');
    if (space == std::string_view::npos || space + 1 >= message.size())
        return false;
    const std::string_view first = message.substr(0, space);
    return isUpper(first[0]) && std::ranges::all_of(first.substr(1), isLower) && isLower(message[space + 1]) &&
           !isTypedName(first) && !firstClauseNamesSomething(message);
}

} // namespace

void setTypedNames(std::vector<std::filesystem::path> names)
{
    auto& typed = typedNames();
    const std::scoped_lock lock(typed.lock);
    typed.names = std::move(names);
}

std::string messageLine(std::string_view message)
{
    std::string line = "yx3d-host: " + std::string(message);
    if (beginsWithCapitalizedWord(message)) {
        char& first = line[line.size() - message.size()];
        first = char(std::tolower(static_cast<unsigned char>(first)));
    }
    return line;
}

} // namespace Host
