#include "points/OctreeCache.h"

#include "base/Log.h"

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
    throw PointDataError("There is no folder for the octree cache: set XDG_CACHE_HOME or HOME.");
}

std::string fileIdentity(const fs::path& path)
{
    try {
        return fs::canonical(path).string() + VersionMark + std::to_string(fs::file_size(path)) + " " +
               std::to_string(fs::last_write_time(path).time_since_epoch().count()) + VersionMark;
    } catch (const fs::filesystem_error& error) {
        throw PointDataError("Cannot open \"" + path.string() + "\": " + error.code().message() + ".");
    }
}

fs::path octreeCachePath(const PointSource& source, LeafKind leaves)
{
    // A file's size and time stay out of the name, so that its new octree replaces the stale one instead of joining it.
    std::string name = source.identity();
    if (const size_t mark = name.find(VersionMark); mark != name.npos)
        name.erase(mark, name.find(VersionMark, mark + 1) - mark);
    const char* kind = leaves == LeafKind::Solid ? "solid" : "points";
    return octreeCacheFolder() / String::printf("%016zx-%s.octree", std::hash<std::string>()(name), kind).path();
}

namespace {

/// Where the octree of `source` is kept: its cache path, unless something other than a file, such as a folder that
/// somebody made, has that name. The octree goes beside it then, rather than fail to be written on every run.
fs::path usableCachePath(const PointSource& source, LeafKind leaves)
{
    fs::path path = octreeCachePath(source, leaves);
    if (std::error_code error; fs::exists(fs::symlink_status(path, error)) && !fs::is_regular_file(path, error))
        path.replace_filename(path.stem().string() + "-beside" + path.extension().string());
    return path;
}

} // namespace

std::shared_ptr<ChunkedOctree> openOctree(const PointSource& source, const OctreeOptions& options)
{
    const fs::path path = usableCachePath(source, options.leaves);
    if (auto cached = openIfSound(path, source.identity()))
        return cached;

    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw PointDataError("Cannot create \"" + path.parent_path().string() + "\": " + error.message() + ".");
    removeAbandonedTemporariesOnce(path.parent_path());
    buildOctreeFile(source, path, options);
    return ChunkedOctree::open(path);
}

} // namespace Yx
