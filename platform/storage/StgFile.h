#pragma once

#include "base/Result.h"
#include "base/String.h"

#include <map>

namespace Yx {

/// A zip container as named entries in memory. An entry's name is only ever a key, never a path.
class StgFile {
public:
    /// Replaces the entries by the file's, each checked against its checksum.
    /// CannotOpen without the file, WrongFormat for no zip or a damaged directory, StreamError for a damaged entry,
    /// OutOfRange for one that would unpack further than `InflateBound` allows, or for entries that would together.
    Result load(const std::filesystem::path& file);
    /// Replaces the file as `replaceFile` does: wholly or not at all. An entry that would pack better than a reader
    /// takes is stored unpacked; one larger than any reader takes is refused with CannotWrite.
    Result save(const std::filesystem::path& file) const;

    /// Checks what `load` checks before it unpacks anything, and that the file has the entry `required`, without
    /// unpacking: WrongFormat without it, the other results as `load` gives them.
    static Result check(const std::filesystem::path& file, const String& required);
    /// Unpacks one entry only. The results are those of `load`, with CannotOpen for a missing entry as well.
    static Result loadElement(const std::filesystem::path& file, const String& name, std::string& contents);

    /// Why this thread's latest `load`, `loadElement` or `save` refused an entry, in one sentence for the user.
    /// Empty if it did not, and once it is taken.
    static std::string takeFailure();

    const std::map<String, std::string>& getElements() const { return m_entries; }
    /// Null when there is no such entry.
    const std::string* findElement(const String& name) const;
    void setElement(const String& name, std::string contents) { m_entries[name] = std::move(contents); }
    void removeElement(const String& name) { m_entries.erase(name); }

private:
    std::map<String, std::string> m_entries;
};

} // namespace Yx
