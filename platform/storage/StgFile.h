#pragma once

#include "base/Result.h"
#include "base/String.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Yx {

/// A container file held open from when it is opened, so that its entries can be copied as they are packed there
/// even once the file has been removed or replaced by another of its name.
class StgHeldFile;
using StgHeld = std::shared_ptr<const StgHeldFile>;

/// A zip container as named entries in memory. An entry's name is only ever a key, never a path.
class StgFile {
public:
    /// Replaces the entries by the file's, each checked against its checksum.
    /// CannotOpen without the file, WrongFormat for no zip or a damaged directory, StreamError for a damaged entry,
    /// OutOfRange for one that would unpack further than `InflateBound` allows, or for entries that would together.
    Result load(const std::filesystem::path& file);
    /// Replaces the file as `replaceFile` does: wholly or not at all. An entry that would pack better than a reader
    /// takes is stored unpacked; one larger than any reader takes is refused with CannotWrite, and so is a carried
    /// entry whose container has changed since it was held.
    Result save(const std::filesystem::path& file) const;

    /// Checks the directory, and each entry's size as `load` does, and that the file has the entry `required` unless
    /// that is empty, without unpacking anything: WrongFormat without it, the other results as `load` gives them.
    static Result check(const std::filesystem::path& file, const String& required);
    /// Unpacks one entry only. The results are those of `load`, with CannotOpen for a missing entry as well.
    static Result loadElement(const std::filesystem::path& file, const String& name, std::string& contents);
    /// The names of the file's entries, without unpacking any; none when it cannot be opened.
    static std::vector<String> elementNames(const std::filesystem::path& file);
    static std::vector<String> elementNames(const StgHeld& file);
    /// Opens the file and holds it open while the result lives; null when it cannot be opened.
    static StgHeld hold(const std::filesystem::path& file);

    /// Why this thread's latest `load`, `loadElement` or `save` refused an entry, in one sentence for the user.
    /// Empty if it did not, and once it is taken.
    static std::string takeFailure();

    const std::map<String, std::string>& getElements() const { return m_entries; }
    /// Null when there is no such entry.
    const std::string* findElement(const String& name) const;
    void setElement(const String& name, std::string contents) { m_entries[name] = std::move(contents); }
    void removeElement(const String& name)
    {
        m_entries.erase(name);
        m_carried.erase(name);
    }

    /// Has `save` write the entry `name` of the container `from` as it is packed there, with its method, bytes and
    /// checksum, unpacking nothing, unless `setElement` gives an entry of that name.
    void carryElement(const String& name, StgHeld from) { m_carried[name] = std::move(from); }
    /// By the containers that they come from.
    const std::map<String, StgHeld>& getCarriedElements() const { return m_carried; }

private:
    std::map<String, std::string> m_entries;
    std::map<String, StgHeld> m_carried;
};

/// While it lives, the entries of `file` that this thread unpacks through `StgFile::loadElement` are noted, and what
/// they unpack to counts against one bound for the whole file, as if it were one entry: entries that each keep within
/// the bound could otherwise add up to any size.
class StgReadScope {
public:
    explicit StgReadScope(std::filesystem::path file);
    StgReadScope(const StgReadScope&) = delete;
    ~StgReadScope();

    /// Counts an entry as read that is unpacked later, when it is asked for.
    static void noteRead(const std::filesystem::path& file, const String& name);
    /// Counts an entry as not read after all, for one whose contents were of no use.
    static void noteUnread(const std::filesystem::path& file, const String& name);
    const std::set<String>& read() const { return m_read; }

private:
    friend class StgFile;
    static StgReadScope* of(const std::filesystem::path& file);

    std::filesystem::path m_file;
    uint64_t m_unpacked = 0;
    std::set<String> m_read;
    StgReadScope* m_outer;
};

} // namespace Yx
