#include "points/OctreeCache.h"

#include "base/Log.h"
#include "model/Exception.h"
#include "storage/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace Yx {

namespace fs = std::filesystem;

namespace {

/// Stands on both sides of the part of an identity that changes with the file. No path contains it.
constexpr char VersionMark = '\0';

std::shared_ptr<ChunkedOctree> openIfSound(const fs::path& path, const std::string& identity)
{
    std::error_code ignored;
    if (!fs::exists(path, ignored))
        return nullptr;
    try {
        auto octree = ChunkedOctree::open(path);
        return sameFiles(octree->identity(), identity) ? octree : nullptr;
    } catch (const PointDataError& error) {
        log(LogLevel::Warning, String(error.what()) + " It is built again.");
        return nullptr;
    }
}

/// Once a folder in each process: a build finds the abandoned files of earlier processes, and that of every other
/// octree would list the folder again, which grows by one file with each of them.
void removeAbandonedTemporariesOnce(const fs::path& folder)
{
    static std::mutex mutex;
    static std::set<fs::path> cleared;
    const std::scoped_lock lock(mutex);
    if (cleared.insert(folder).second)
        BinaryFile::removeAbandonedTemporaries(folder);
}

/// The fields of the part of a file identity that changes with the file.
enum StampField { Size, Time, Changed, Inode, Fingerprint, FieldCount };

std::vector<std::string_view> fieldsOf(std::string_view stamps)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= stamps.size();) {
        const size_t end = std::min(stamps.find(' ', start), stamps.size());
        fields.push_back(stamps.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

/// A 64-bit hash of a file's bytes, in four lanes so that it keeps up with the disk. It tells a file from another
/// one of the same size and time; it need not stand up to somebody who forges a file.
class ByteHash {
public:
    void add(std::span<const std::byte> bytes)
    {
        m_size += bytes.size();
        if (!m_pending.empty()) {
            const size_t taken = std::min(bytes.size(), Block - m_pending.size());
            m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + taken);
            bytes = bytes.subspan(taken);
            if (m_pending.size() < Block)
                return;
            addBlock(m_pending.data());
            m_pending.clear();
        }
        for (; bytes.size() >= Block; bytes = bytes.subspan(Block))
            addBlock(bytes.data());
        m_pending.assign(bytes.begin(), bytes.end());
    }

    uint64_t value() const
    {
        std::array<std::byte, Block> last{};
        std::ranges::copy(m_pending, last.begin());
        ByteHash copy = *this;
        copy.addBlock(last.data());
        uint64_t hash = m_size * Prime1;
        for (const uint64_t lane : copy.m_lanes)
            hash = mixed(hash ^ lane);
        return hash;
    }

private:
    static constexpr size_t Lanes = 4, Block = Lanes * sizeof(uint64_t);
    static constexpr uint64_t Prime1 = 0x9e3779b185ebca87, Prime2 = 0xc2b2ae3d27d4eb4f;

    static uint64_t mixed(uint64_t value)
    {
        value = (value ^ value >> 33) * Prime2;
        return (value ^ value >> 29) * Prime1;
    }
    void addBlock(const std::byte* block)
    {
        for (size_t lane = 0; lane < Lanes; ++lane) {
            uint64_t word;
            std::memcpy(&word, block + lane * sizeof word, sizeof word);
            m_lanes[lane] = std::rotl(m_lanes[lane] + word * Prime2, 31) * Prime1;
        }
    }

    std::array<uint64_t, Lanes> m_lanes{1, 2, 3, 4};
    std::vector<std::byte> m_pending;
    uint64_t m_size = 0;
};

/// The files whose identities this process took, by the part that changes with them, and the fingerprints of their
/// bytes once they were needed. A file of several scans is read once for all of them.
class FingerprintedFiles {
public:
    static void note(const std::string& stamps, const fs::path& file)
    {
        const std::scoped_lock lock(mutex());
        files().try_emplace(stamps, Entry{file, {}});
    }

    /// The fingerprint of the file whose stamps these are, read now if need be; empty when the file is unknown or has
    /// changed meanwhile.
    static std::string of(const std::string& stamps, std::string_view before)
    {
        fs::path file;
        {
            const std::scoped_lock lock(mutex());
            const auto found = files().find(stamps);
            if (found == files().end() || !before.ends_with(found->second.file.string()))
                return {};
            if (!found->second.fingerprint.empty())
                return found->second.fingerprint;
            file = found->second.file;
        }
        std::string fingerprint = fingerprintOf(file);
        const std::string now = fileIdentity(file);
        if (now.substr(now.find(VersionMark) + 1) != stamps + VersionMark)
            return {};
        const std::scoped_lock lock(mutex());
        return files()[stamps].fingerprint = std::move(fingerprint);
    }

private:
    struct Entry {
        fs::path file;
        std::string fingerprint;
    };

    static std::string fingerprintOf(const fs::path& file)
    {
        constexpr size_t ReadSize = 4 << 20;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw PointDataError(cannotBeRead(file, std::system_category().message(errno)));
        ByteHash hash;
        std::vector<char> buffer(ReadSize);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            hash.add(std::as_bytes(std::span(buffer.data(), size_t(in.gcount()))));
        if (in.bad())
            throw PointDataError(cannotBeRead(file, std::system_category().message(errno)));
        return fmt::format("{:016x}", hash.value());
    }

    static std::mutex& mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<std::string, Entry, std::less<>>& files()
    {
        static std::map<std::string, Entry, std::less<>> known;
        return known;
    }
};

} // namespace

fs::path octreeCacheFolder()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && fs::path(cache).is_absolute())
        return fs::path(cache) / "yx3d";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "yx3d";
    throw PointWriteError("There is no folder for the octree cache: set XDG_CACHE_HOME or HOME.");
}

std::string fileIdentity(const fs::path& path)
{
    try {
        const fs::path file = fs::canonical(path);
        struct stat status;
        if (::stat(file.c_str(), &status) != 0)
            throw fs::filesystem_error("stat", file, std::error_code(errno, std::system_category()));
        // Size and time can be those of another file: a copy that keeps the time, or an archive unpacked, brings
        // them along. The time of the inode's last change is the kernel's own, which every write of the bytes sets
        // and no program can set back.
        const auto changed = int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
        const std::string stamps = std::to_string(status.st_size) + " " +
                                   std::to_string(fs::last_write_time(file).time_since_epoch().count()) + " " +
                                   std::to_string(changed) + " " + std::to_string(status.st_ino);
        FingerprintedFiles::note(stamps, file);
        return file.string() + VersionMark + stamps + VersionMark;
    } catch (const fs::filesystem_error& error) {
        throw PointDataError(cannotBeRead(path, error.code().message()));
    }
}

std::string withoutChangeStamps(std::string_view identity)
{
    constexpr int SizeAndTime = 2;
    std::string older;
    for (size_t mark = identity.find(VersionMark); mark != identity.npos; mark = identity.find(VersionMark)) {
        const size_t end = identity.find(VersionMark, mark + 1);
        if (end == identity.npos)
            break;
        older.append(identity.substr(0, mark + 1));
        const std::string_view version = identity.substr(mark + 1, end - mark - 1);
        size_t kept = 0;
        for (int field = 0; field < SizeAndTime && kept != version.npos; ++field)
            kept = version.find(' ', kept + (field > 0));
        older.append(version.substr(0, kept)).push_back(VersionMark);
        identity.remove_prefix(end + 1);
    }
    return older.append(identity);
}

namespace {

/// An identity cut at its marks: the texts around the parts that change with a file, and those parts, by turns.
std::vector<std::string_view> partsOf(std::string_view identity)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t mark = identity.find(VersionMark, start);
        parts.push_back(identity.substr(start, mark == identity.npos ? identity.npos : mark - start));
        if (mark == identity.npos)
            return parts;
        start = mark + 1;
    }
}

/// Whether two stamps of one file name the same bytes: the same stamps, or the same size and time and the same
/// fingerprint, the stored one against that of the file as it is now, for which it is read once.
bool sameBytes(std::string_view stored, std::string_view current, std::string_view before)
{
    const auto ofStored = fieldsOf(stored), ofCurrent = fieldsOf(current);
    const auto quick = [](const std::vector<std::string_view>& fields) {
        return std::vector(fields.begin(), fields.begin() + std::min<size_t>(fields.size(), Fingerprint));
    };
    if (quick(ofStored) == quick(ofCurrent))
        return true;
    if (ofStored.size() <= Time || ofCurrent.size() <= Time || ofStored[Size] != ofCurrent[Size] ||
        ofStored[Time] != ofCurrent[Time])
        return false;
    const auto fingerprint = [&](const std::vector<std::string_view>& fields, std::string_view stamps) {
        return fields.size() == FieldCount ? std::string(fields[Fingerprint])
                                           : FingerprintedFiles::of(std::string(stamps), before);
    };
    // Without a stored fingerprint there is nothing to hold the bytes against.
    if (ofStored.size() != FieldCount && ofCurrent.size() != FieldCount)
        return false;
    const std::string ofOne = fingerprint(ofStored, stored);
    return !ofOne.empty() && ofOne == fingerprint(ofCurrent, current);
}

} // namespace

bool sameFiles(std::string_view stored, std::string_view current)
{
    if (stored == current)
        return true;
    const auto ofStored = partsOf(stored), ofCurrent = partsOf(current);
    if (ofStored.size() != ofCurrent.size())
        return false;
    for (size_t part = 0; part < ofStored.size(); part += 2) {
        if (ofStored[part] != ofCurrent[part])
            return false;
    }
    for (size_t part = 1; part < ofStored.size(); part += 2) {
        if (!sameBytes(ofStored[part], ofCurrent[part], ofStored[part - 1]))
            return false;
    }
    return true;
}

std::string withFingerprints(std::string_view identity)
{
    std::string result;
    const auto parts = partsOf(identity);
    for (size_t part = 0; part < parts.size(); ++part) {
        result.append(parts[part]);
        if (part % 2 == 1 && fieldsOf(parts[part]).size() == Fingerprint) {
            const std::string fingerprint = FingerprintedFiles::of(std::string(parts[part]), parts[part - 1]);
            if (!fingerprint.empty())
                result.append(" " + fingerprint);
        }
        if (part + 1 < parts.size())
            result.push_back(VersionMark);
    }
    return result;
}

namespace {

/// The name of the octree of `source` in a cache folder.
fs::path cachedName(const PointSource& source, LeafKind leaves)
{
    // A file's size and time stay out of the name, so that its new octree replaces the stale one instead of joining it.
    std::string name = source.identity();
    if (const size_t mark = name.find(VersionMark); mark != name.npos)
        name.erase(mark, name.find(VersionMark, mark + 1) - mark);
    const char* kind = leaves == LeafKind::Solid ? "solid" : "points";
    return String::printf("%016zx-%s.octree", std::hash<std::string>()(name), kind).path();
}

/// Where the octree of `source` is kept in `folder`: its cached name, unless something other than a file, such as a
/// folder that somebody made, has that name. The octree goes beside it then, rather than fail to be written on every
/// run.
fs::path usablePathIn(const fs::path& folder, const PointSource& source, LeafKind leaves)
{
    fs::path path = folder / cachedName(source, leaves);
    if (std::error_code error; fs::exists(fs::symlink_status(path, error)) && !fs::is_regular_file(path, error))
        path.replace_filename(path.stem().string() + "-beside" + path.extension().string());
    return path;
}

/// Where octrees go when the cache cannot take them: a folder of this user's own in the temporary folder, which
/// nobody else may write to or have put there in its place.
fs::path temporaryOctreeFolder()
{
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error) / ("yx3d-octrees-" + std::to_string(::getuid()));
    if (error)
        throw PointWriteError("There is no temporary folder: " + error.message() + ".");
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        throw PointWriteError(cannotBeWritten(folder, std::system_category().message(errno)));
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw PointWriteError(cannotBeWritten(folder, "it is not a folder of this user's own"));
    return folder;
}

/// The cache folders that could not take an octree. The later builds of this process that would go into one of them go
/// into the temporary folder at once, and the user hears of each folder once.
class UnusableCaches {
public:
    static bool contains(const fs::path& folder)
    {
        const std::scoped_lock lock(mutex());
        return folders().contains(folder);
    }

    static void add(const fs::path& folder, const PointWriteError& why, const fs::path& instead)
    {
        {
            const std::scoped_lock lock(mutex());
            if (!folders().insert(folder).second)
                return;
        }
        const String text = String("The octree cache cannot be used, so octrees are kept in \"") +
                            String::fromPath(instead) + "\" instead. " + why.what();
        log(LogLevel::Warning, text);
        // A warning: the points are shown all the same.
        Exception warning(Result::NoUsableData, {}, text);
        warning.setDisplayStyle(DisplayStyle::Warning);
        ExceptionManager::addException(warning);
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static std::set<fs::path>& folders()
    {
        static std::set<fs::path> unusable;
        return unusable;
    }
};

/// A source whose identity carries the fingerprints of its files, so that its octree still serves once the files
/// are given other stamps without other bytes.
class FingerprintedSource : public PointSource {
public:
    explicit FingerprintedSource(const PointSource& source)
        : m_source(source), m_identity(withFingerprints(source.identity()))
    {}

    void read(const Sink& sink) const override { m_source.read(sink); }
    std::string identity() const override { return m_identity; }
    bool hasColor() const override { return m_source.hasColor(); }

private:
    const PointSource& m_source;
    std::string m_identity;
};

std::shared_ptr<ChunkedOctree> buildAt(const fs::path& path, const PointSource& source, const OctreeOptions& options)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw PointWriteError(cannotBeWritten(path.parent_path(), error.message()));
    removeAbandonedTemporariesOnce(path.parent_path());
    buildOctreeFile(FingerprintedSource(source), path, options);
    return ChunkedOctree::open(path);
}

/// The octree from the folder, or built there.
std::shared_ptr<ChunkedOctree> openInFolder(const fs::path& folder, const PointSource& source,
                                            const OctreeOptions& options)
{
    const fs::path path = usablePathIn(folder, source, options.leaves);
    if (auto cached = openIfSound(path, source.identity()))
        return cached;
    return buildAt(path, source, options);
}

} // namespace

fs::path octreeCachePath(const PointSource& source, LeafKind leaves)
{
    return octreeCacheFolder() / cachedName(source, leaves);
}

std::shared_ptr<ChunkedOctree> openOctree(const PointSource& source, const OctreeOptions& options)
{
    fs::path cache;
    try {
        cache = octreeCacheFolder();
        if (!UnusableCaches::contains(cache))
            return openInFolder(cache, source, options);
    } catch (const PointWriteError& whyNot) {
        try {
            const fs::path instead = temporaryOctreeFolder();
            auto octree = openInFolder(instead, source, options);
            UnusableCaches::add(cache, whyNot, instead);
            return octree;
        } catch (const PointWriteError& alsoNot) {
            // The cache comes first: that is where the user would make room.
            throw PointWriteError(std::string(whyNot.what()) +
                                  " Nor can the temporary folder take the octree: " + alsoNot.what());
        }
    }
    return openInFolder(temporaryOctreeFolder(), source, options);
}

} // namespace Yx
