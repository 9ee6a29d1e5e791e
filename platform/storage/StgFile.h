#pragma once

#include "base/Result.h"
#include "base/String.h"
#include "storage/ZipRecords.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Yx {

/// An entry of a container taken aside as it is packed there, so that a save writes it again as it was without going
/// back to its file: its records, its packed bytes, and the name by which the container is asked for it.
struct StgKeptEntry {
    String key;
    ZipRecord record;
    std::string packed;
};
using StgKept = std::shared_ptr<const StgKeptEntry>;

/// When an entry was last written, as its records tell it: local time in steps of two seconds, the packed hour,
/// minute and second, and the packed year since 1980, month and day.
struct ZipStamp {
    uint16_t time = 0, date = 0;
    bool operator==(const ZipStamp&) const = default;

    /// The moment in this machine's local time, as any zip program stamps an entry; a moment before 1980 as 1980.
    static ZipStamp of(std::chrono::system_clock::time_point moment);
};

/// The entry under the first name "NAME 2", "NAME 3" ... that is not `taken`, as textures of equal names are told
/// apart; its bytes change as its name does, whatever their encoding. Null where the name would grow too long.
StgKept renamedEntry(const StgKept& entry, const std::function<bool(const String&)>& taken);

/// A zip container as named entries in memory. An entry's name is only ever a key, never a path.
class StgFile {
public:
    /// Replaces the entries by the file's, each checked against its checksum.
    /// CannotOpen without the file, WrongFormat for no zip, a damaged directory or two entries of one name,
    /// StreamError for a damaged entry, OutOfRange for one that would unpack further than `InflateBound` allows, or for
    /// entries that would together.
    Result load(const std::filesystem::path& file);
    /// Replaces the file as `replaceFile` does: wholly or not at all. An entry that would pack better than a reader
    /// takes is stored unpacked; one larger than any reader takes is refused with CannotWrite. Each entry bears the
    /// stamp given, or else the time of the save; kept entries bear their own.
    Result save(const std::filesystem::path& file) const;
    /// What the entries that `save` writes bear, so that a save of the same entries writes the same bytes.
    void setStamp(ZipStamp stamp) { m_stamp = stamp; }

    /// Checks the directory and where each entry lies, and that the file has the entry `required`, the only one of its
    /// name, unless that is empty, without unpacking anything: WrongFormat without it or with two, the other results
    /// as `load` gives them. What the entries unpack to is bounded as they are read.
    static Result check(const std::filesystem::path& file, const String& required);
    /// Unpacks one entry only, which must be the only one of its name. The results are those of `load`, with
    /// CannotOpen for a missing entry as well.
    static Result loadElement(const std::filesystem::path& file, const String& name, std::string& contents);
    /// The stamp of the file's entry of that name, without unpacking it; nothing without the file or the entry.
    static std::optional<ZipStamp> stampOf(const std::filesystem::path& file, const String& name);
    /// The names of the file's entries, without unpacking any; none when it cannot be opened.
    static std::vector<String> elementNames(const std::filesystem::path& file);
    /// Takes aside, as they are packed there, the entries of the file that `except` does not name, whatever their
    /// method or name: nothing is unpacked, so nothing counts against what the load in progress unpacks. An entry that
    /// cannot be read is left out: NoUsableData then, and `takeFailure` names them all.
    static Result takeAside(const std::filesystem::path& file, const std::set<String>& except,
                            std::vector<StgKept>& kept);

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
        m_kept.erase(name);
    }

    /// Has `save` write the entry as it was taken aside, unless `setElement` gives an entry of its name. One of the
    /// name of another that is kept is renamed, as another program may give two entries one name.
    void keepElement(StgKept entry);
    const std::map<String, StgKept>& getKeptElements() const { return m_kept; }

private:
    std::map<String, std::string> m_entries;
    std::map<String, StgKept> m_kept;
    std::optional<ZipStamp> m_stamp;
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
    /// Counts an entry as not read after all, for one whose contents were of no use. It is taken aside under the
    /// name `keptAs` where that is given, as a reader that renamed what the entry is of would find it again.
    static void noteUnread(const std::filesystem::path& file, const String& name, const String& keptAs = {});
    const std::set<String>& read() const { return m_read; }

private:
    friend class StgFile;
    static StgReadScope* of(const std::filesystem::path& file);

    std::filesystem::path m_file;
    uint64_t m_unpacked = 0;
    std::set<String> m_read;
    std::map<String, String> m_keptAs;
    StgReadScope* m_outer;
};

} // namespace Yx
