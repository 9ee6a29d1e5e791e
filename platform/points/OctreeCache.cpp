#include "points/OctreeCache.h"

#include "base/Log.h"
#include "model/Exception.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
        return octree->identity() == identity ? octree : nullptr;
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
        return file.string() + VersionMark + std::to_string(status.st_size) + " " +
               std::to_string(fs::last_write_time(file).time_since_epoch().count()) + " " + std::to_string(changed) +
               " " + std::to_string(status.st_ino) + VersionMark;
    } catch (const fs::filesystem_error& error) {
        throw PointDataError("Cannot open \"" + path.string() + "\": " + error.code().message() + ".");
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
        throw PointWriteError("Cannot create \"" + folder.string() + "\": " + std::system_category().message(errno) +
                              ".");
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw PointWriteError("\"" + folder.string() + "\" is not a folder of this user's own.");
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

std::shared_ptr<ChunkedOctree> buildAt(const fs::path& path, const PointSource& source, const OctreeOptions& options)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw PointWriteError("Cannot create \"" + path.parent_path().string() + "\": " + error.message() + ".");
    removeAbandonedTemporariesOnce(path.parent_path());
    buildOctreeFile(source, path, options);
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
