#pragma once

#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"
#include "storage/StgFile.h"

#include <functional>

namespace Yx {

/// The release of the data model that a file was written by.
struct VersionNum {
    int major = 0, minor = 0, patch = 0;

    static const VersionNum Current;
    /// Patch levels do not change the files.
    bool isNewerThan(const VersionNum& other) const
    {
        return std::pair(major, minor) > std::pair(other.major, other.minor);
    }
};

inline constexpr VersionNum VersionNum::Current{1, 0, 0};

/// While it lives, the entries that this thread writes to `file` go into a new, empty container in memory.
/// Reading still sees the old file, until `commit` replaces it.
class PendingSave {
public:
    explicit PendingSave(const std::filesystem::path& file);
    PendingSave(const PendingSave&) = delete;
    ~PendingSave();

    Result commit() const { return m_container.save(m_file); }
    /// Has the save write the entry as it was taken aside, unless this thread writes one of its name.
    void keep(StgKept entry) { m_container.keepElement(std::move(entry)); }
    const std::map<String, std::string>& written() const { return m_container.getElements(); }
    /// What the entries that this thread writes bear.
    void setStamp(ZipStamp stamp) { m_container.setStamp(stamp); }

    /// The container that takes this thread's entries for `file`, or null.
    static StgFile* containerFor(const std::filesystem::path& file);

private:
    std::filesystem::path m_file;
    StgFile m_container;
    PendingSave* m_outer;
};

/// Reads one entry of a model file from disk.
class ZipExtIStream {
public:
    ZipExtIStream(std::filesystem::path file, String entry) : m_file(std::move(file)), m_entry(std::move(entry)) {}

    /// For a caller that tells the user of a newer file itself.
    void setQuiet() { m_quiet = true; }
    /// Counts the entry as one that the load in progress reads, for an entry that is read only when it is asked for:
    /// what no load reads is kept as it is by the model's saves.
    void claim() const { StgReadScope::noteRead(m_file, m_entry); }
    /// For an entry whose contents were of no use to the load in progress: it counts as one that nothing read, which
    /// the model's saves keep as it is, under the name `keptAs` where that is given.
    void leave(const String& keptAs = {}) const { StgReadScope::noteUnread(m_file, m_entry, keptAs); }

    /// Checks the entry's frame and has `readContents` read what is inside. Its result is returned, or else:
    /// CannotOpen without the file or the entry; WrongFormat for another header or no start marker; NewerFile, which
    /// is also reported to the current model, unless the application accepts such files; StreamError for damage or no
    /// end marker; TrailingData when more follows contents that were read without a warning.
    Result read(const String& header, ReadContextBase& context,
                const std::function<Result(ModelInFormat&)>& readContents) const;

private:
    Result readHeader(ModelInFormat& in, const String& header) const;

    std::filesystem::path m_file;
    String m_entry;
    bool m_quiet = false;
};

/// Writes one entry of a model file: into the save that is pending for the file, or else into the file itself,
/// which keeps its other entries.
class ZipExtOStream {
public:
    ZipExtOStream(std::filesystem::path file, String entry) : m_file(std::move(file)), m_entry(std::move(entry)) {}

    /// Whether the container that `write` would add to has the entry already.
    bool exists() const;
    /// Frames what `writeContents` writes and returns its result, or CannotWrite. After a severe one nothing is stored.
    Result write(const String& header, WriteContextBase& context,
                 const std::function<Result(ModelOutFormat&)>& writeContents) const;

private:
    Result store(const std::string& text) const;

    std::filesystem::path m_file;
    String m_entry;
};

} // namespace Yx
