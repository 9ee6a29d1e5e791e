/*
 * Builds octrees of point files into a cache folder, then changes, damages, replaces or blocks the
 * files and checks what the next opening does. The fixture points the cache and the temporary
 * folder at a folder of its own. Its open() notes through the progress callback whether a build
 * ran, so wasBuilt speaks of the latest call only. Damage shows up either on opening, which then
 * builds again at once, or on loading as a PointDataError, after which the next opening builds.
 */
#include "base/Log.h"
#include "points/PlyFile.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanSource.h"
#include "support/MemoryCloud.h"

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace Yx {
namespace {

namespace fs = std::filesystem;

struct OctreeCache : testing::Test {
    TempFolder folder;
    // Derived from folder, which therefore has to be declared first.
    const fs::path ply = folder / "cloud.ply";
    bool wasBuilt = false;

    OctreeCache()
    {
        setenv("XDG_CACHE_HOME", folder.path().c_str(), true);
        // Where the octrees go when the cache cannot take them.
        setenv("TMPDIR", folder.path().c_str(), true);
        writeCloud(300);
    }
    // TMPDIR must not outlast the fixture. The next fixture sets both variables again.
    ~OctreeCache() override { unsetenv("TMPDIR"); }

    // Replaces the source with count by count points: 300 give 90'000 and 10 give 100.
    void writeCloud(int count)
    {
        writeBinaryPly(MemoryCloud().addWall({}, {0.01, 0, 0}, {0, 0.01, 0}, count, {}), ply);
    }
    // The leaf kind must be the one that open() asks for, because each kind has its own file.
    fs::path cacheFile() const { return octreeCachePath(PlySource(ply), LeafKind::OctantPath); }
    // Counts unfinished files too. The folder has to exist, or the iterator throws.
    size_t filesInCache() const { return std::ranges::distance(fs::directory_iterator(folder / "yx3d")); }

    std::shared_ptr<ChunkedOctree> open(const PointProgress& progress = [](double) { return true; })
    {
        wasBuilt = false;
        // Progress is reported only by a build, so a call proves one. The comma hands on the
        // answer of the caller's function, where false cancels the build.
        const auto noteBuild = [&](double fraction) { return wasBuilt = true, progress(fraction); };
        return openOctree(PlySource(ply), {.leaves = LeafKind::OctantPath, .progress = noteBuild});
    }

    void flipByte(uint64_t offset)
    {
        std::fstream file(cacheFile(), std::ios::in | std::ios::out | std::ios::binary);
        // Reading moves the position on by one, so the write has to seek back. A file stream also
        // needs a seek between reading and writing. Inverting all the bits changes the byte
        // whatever it was.
        const char byte = char(file.seekg(offset).get());
        file.seekp(offset).put(char(~byte));
    }
};

TEST_F(OctreeCache, IsBuiltOnceOpensOnlyItsTopAndFollowsItsSource)
{
    std::vector<double> fractions;
    open([&](double fraction) { return fractions.push_back(fraction), true; });
    EXPECT_TRUE(std::ranges::is_sorted(fractions) && fractions.front() < 0.2 && fractions.back() == 1);

    const auto cached = open();
    EXPECT_FALSE(wasBuilt);
    EXPECT_EQ(cached->pointCount(), 90'000u);
    // Opening from the cache reads the top levels alone: no chunk has been loaded, and the finest
    // level of the first one is still to come.
    EXPECT_EQ(cached->loadedBytes(), 0u);
    EXPECT_GT(cached->records().chunkTable[0].loadedLevel, 0);

    writeCloud(10);
    EXPECT_EQ(open()->pointCount(), 100u);
    // The octree of the changed source took the place of the old one instead of lying next to it.
    EXPECT_EQ(filesInCache(), 1u);
    // The octree of before holds no descriptor of its file, which is gone now.
    EXPECT_THROW(loadCompletely(*cached), PointDataError);
    EXPECT_EQ(open()->pointCount(), 100u);
    EXPECT_FALSE(wasBuilt);
}

TEST_F(OctreeCache, DamageIsFoundOnOpeningOrOnLoadingAndMended)
{
    open();
    const uint64_t size = fs::file_size(cacheFile());
    for (uint64_t offset : {uint64_t(3), uint64_t(40), size - 5}) {
        flipByte(offset);
        // The operands run from left to right, so wasBuilt is read after open() has set it. The
        // build also leaves a sound file for the next offset.
        EXPECT_TRUE(open() && wasBuilt) << offset;
    }
    fs::resize_file(cacheFile(), size / 2);
    EXPECT_TRUE(open() && wasBuilt);

    // A third of the way in lies the data of a chunk, which opening does not read. The damage
    // shows when the chunks are loaded, and the opening after that builds again.
    flipByte(size / 3);
    EXPECT_THROW(loadCompletely(*open()), PointDataError);
    EXPECT_NO_THROW(loadCompletely(*open()));
    EXPECT_TRUE(wasBuilt);
}

TEST_F(OctreeCache, OnceFoundDamagedEveryReadOfTheOpenOctreeSaysSo)
{
    open();
    // The call before built the file, and this one opens it from the cache.
    const auto octree = open();
    flipByte(fs::file_size(cacheFile()) / 3);
    // Gives the message of the error, or an empty string when the chunk can be read.
    const auto failureOf = [&](size_t chunk) -> std::string {
        try {
            octree->readKeyedPoints(chunk);
            return {};
        } catch (const PointDataError& error) {
            return error.what();
        }
    };
    size_t damaged = 0;
    // Chunks before the damaged one still read well. If none fails, the count is reached, which
    // the assertion below catches.
    while (damaged < octree->chunkCount() && failureOf(damaged).empty())
        ++damaged;
    ASSERT_LT(damaged, octree->chunkCount());
    // The damage took the file away; every chunk read after that, sound or not, finds no file of that name.
    EXPECT_FALSE(fs::exists(cacheFile()));
    for (size_t chunk = 0; chunk < octree->chunkCount(); ++chunk)
        EXPECT_THAT(failureOf(chunk), testing::HasSubstr("\" is damaged at byte ")) << chunk;
}

size_t openDescriptors()
{
    // Listing the folder takes a descriptor itself. Each call counts that one too, so comparing
    // two results cancels it.
    return size_t(std::ranges::distance(fs::directory_iterator("/proc/self/fd")));
}

TEST_F(OctreeCache, AnOpenOctreeHoldsItsFileOnlyWhileItReadsIt)
{
    open();
    const size_t before = openDescriptors();
    std::vector<std::shared_ptr<ChunkedOctree>> octrees;
    // If each octree kept its file open, the count would rise by 50.
    for (int i = 0; i < 50; ++i)
        octrees.push_back(ChunkedOctree::open(cacheFile()));
    EXPECT_EQ(openDescriptors(), before);
    for (const auto& octree : octrees)
        loadCompletely(*octree);
    EXPECT_EQ(openDescriptors(), before);

    // Another file under the same name is no part of what was opened, and stays.
    const auto kept = octrees.front();
    octrees.clear();
    // The copy has the same bytes but is a different file, and the rename puts it under the old
    // name in one step.
    fs::copy_file(cacheFile(), folder / "copy");
    fs::rename(folder / "copy", cacheFile());
    EXPECT_THROW(kept->readPoints([](auto) {}), PointDataError);
    EXPECT_TRUE(fs::exists(cacheFile()));
    EXPECT_EQ(ChunkedOctree::open(cacheFile())->pointCount(), 90'000u);
}

TEST_F(OctreeCache, AFolderWhereTheFileBelongsMakesItGoBeside)
{
    // This turns the path of the octree itself into a folder with something in it, and a file
    // cannot be renamed over a folder.
    fs::create_directories(cacheFile() / "somebody's");
    EXPECT_EQ(open()->pointCount(), 90'000u);
    EXPECT_EQ(open()->pointCount(), 90'000u);
    // The second opening found the octree where the first had put it.
    EXPECT_FALSE(wasBuilt);
    EXPECT_TRUE(fs::is_directory(cacheFile() / "somebody's"));
}

TEST_F(OctreeCache, DamageInThePointsBehindSolidLeavesIsMendedToo)
{
    // Asks for no leaf kind and so gets solid leaves, whose file is looked up below.
    const auto readAll = [&] { openOctree(PlySource(ply))->readPoints([](auto) {}); };
    readAll();
    const fs::path file = octreeCachePath(PlySource(ply), LeafKind::Solid);
    OctreeFormat::Header header;
    OctreeFormat::Extent points;
    const auto reader = BinaryFile::openForReading(file);
    reader.read(0, std::as_writable_bytes(std::span(&header, 1)));
    // The directory lists extents, and that of the points comes after chunkLevel others. With a
    // chunkLevel of 3 it would be the fourth.
    reader.read(header.chunkDirectory.offset + header.chunkLevel * sizeof points,
                std::as_writable_bytes(std::span(&points, 1)));
    // The default mode of fstream does not truncate, so six bytes are overwritten in place. The
    // temporary stream closes at the end of the statement, before the file is read again.
    std::fstream(file).seekp(points.offset) << "damage";
    EXPECT_THROW(readAll(), PointDataError);
    EXPECT_NO_THROW(readAll());
}

TEST_F(OctreeCache, FilesOfDeadBuildsGoWithTheFirstBuildInTheFolder)
{
    const auto abandon = [&](const char* name) {
        const fs::path file = folder / "yx3d" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "left by a build whose process died";
        return file;
    };
    // Has to lie there before the first build, as that is the one which clears the folder.
    const fs::path first = abandon("0123456789abcdef-points.octree.Xk3pQ0.partial");
    open();
    EXPECT_FALSE(fs::exists(first));

    // The folder is not listed again for each octree that this process builds.
    const fs::path second = abandon("fedcba9876543210-points.octree.Jw7mR2.partial");
    // A changed source makes the next opening build. Reading from the cache would prove nothing
    // about clearing.
    writeCloud(10);
    open();
    EXPECT_TRUE(wasBuilt);
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(OctreeCache, ACancelledBuildLeavesNothing)
{
    // A limit of 0 refuses the very first report, while 0.999 lets everything pass up to the final
    // 1, when the work is all but finished.
    for (double limit : {0.0, 0.3, 0.7, 0.999}) {
        EXPECT_THROW(open([=](double fraction) { return fraction < limit; }), PointWorkCancelled);
        EXPECT_EQ(filesInCache(), 0u);
    }
}

using OctreeCacheDeathTest = OctreeCache;

// GoogleTest runs suites whose name ends in DeathTest ahead of the others.
TEST_F(OctreeCacheDeathTest, AKilledBuildIsNotTrustedAndIsClearedAway)
{
    // This runs in a child process, which shares the folder but not wasBuilt. The signal is raised
    // only once the fraction reaches 0.7, and it leaves no chance to clean up.
    EXPECT_EXIT(open([](double fraction) { return fraction < 0.7 || raise(SIGKILL); }),
                testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(filesInCache(), 1u);
    EXPECT_TRUE(open() && wasBuilt);
    // Still one file: the finished octree has come and the abandoned one has gone.
    EXPECT_EQ(filesInCache(), 1u);
}

TEST_F(OctreeCache, ACacheThatCannotTakeTheOctreeGivesWayToTheTemporaryFolderAndSaysWhyOnce)
{
    TempFolder temporary;
    setenv("TMPDIR", temporary.path().c_str(), true);
    const fs::path octrees = temporary / ("yx3d-octrees-" + std::to_string(getuid()));
    std::vector<std::string> heard;
    // Declared after heard, which it writes to, so it is gone before the list is.
    const LogListener listener([&](LogLevel level, const String& text) {
        if (level == LogLevel::Warning)
            heard.push_back(text.utf8());
    });
    // Each text serves both as the name of the unusable cache and as the reason that the warning
    // must contain. A link to itself can never be resolved.
    const std::pair<const char*, std::function<void(const fs::path&)>> caches[] = {
        {"not a directory", [](const fs::path& cache) { std::ofstream(cache) << "a file"; }},
        {"too many levels of symbolic links", [](const fs::path& cache) { fs::create_symlink(cache, cache); }},
    };
    for (const auto& [why, make] : caches) {
        const fs::path cache = folder / why;
        make(cache);
        setenv("XDG_CACHE_HOME", cache.c_str(), true);
        heard.clear();
        EXPECT_EQ(open()->pointCount(), 90'000u) << why;
        EXPECT_EQ(open()->pointCount(), 90'000u) << why;
        EXPECT_FALSE(wasBuilt) << why;
        // Two openings give a single warning, and the list is cleared for each cache.
        ASSERT_EQ(heard.size(), 1u) << why;
        EXPECT_THAT(heard[0], testing::HasSubstr("octrees are kept in \"" + octrees.string() + "\" instead"));
        EXPECT_THAT(heard[0], testing::HasSubstr(why));
    }
    // Both caches led to the same octree, so the second one found what the first had built.
    EXPECT_EQ(std::ranges::distance(fs::directory_iterator(octrees)), 1);
    EXPECT_EQ(fs::status(octrees).permissions(), fs::perms::owner_all);
}

TEST_F(OctreeCache, RunningOutOfRoomGivesAnErrorAndLeavesNothing)
{
    rlimit usual;
    getrlimit(RLIMIT_FSIZE, &usual);
    // Only the soft limit is lowered. With the hard one untouched, the process may raise it again.
    const rlimit tight{100'000, usual.rlim_max};
    // By default this signal ends the process. When it is ignored, the write fails with an error
    // that can be reported.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    EXPECT_THAT([&] { open(); }, testing::ThrowsMessage<PointDataError>(
                                     testing::HasSubstr(".octree cannot be written: file too large.")));
    // A failed EXPECT_THAT does not leave the test, so the limit is always put back for whatever
    // writes files next.
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_EQ(filesInCache(), 0u);
}

/// A file replaced by another of the same size whose time is set back, as `cp -p`, `rsync -t` and unpacking an
/// archive do.
struct SwappedFile {
    const char* kind;
    // Must write files of equal size for x = 1 and x = 7, as the test asserts.
    std::function<void(const fs::path&, double x)> write;
    std::function<std::unique_ptr<PointSource>(const fs::path&)> source;
};

void PrintTo(const SwappedFile& file, std::ostream* out)
{
    *out << file.kind;
}

class OctreeOfASwappedFile : public OctreeCache, public testing::WithParamInterface<SwappedFile> {};

TEST_P(OctreeOfASwappedFile, IsBuiltAgainFromTheNewPoints)
{
    const fs::path file = folder / (std::string("scan.") + GetParam().kind);
    // Opens the octree of the file as it is now and finds the smallest x, which tells the two
    // versions apart.
    const auto smallestX = [&] {
        const auto octree = openOctree(*GetParam().source(file), {.leaves = LeafKind::OctantPath});
        double x = HUGE_VAL;
        octree->readPoints([&](std::span<const SourcePoint> points) {
            for (const SourcePoint& point : points)
                x = std::min(x, point.position.x);
        });
        return x;
    };
    GetParam().write(file, 1);
    const auto sizeBefore = fs::file_size(file);
    const auto timeBefore = fs::last_write_time(file);
    // The status change time, unlike the modification time, cannot be set back by a program
    // through the usual calls. It is what still gives the swap away.
    const auto statusBefore = [&] {
        struct stat status;
        ::stat(file.c_str(), &status);
        return status.st_ctim;
    }();
    EXPECT_NEAR(smallestX(), 1, 1e-3);

    // The kernel stamps a change with a clock that may tick more coarsely than a write takes.
    for (bool sameStamp = true; sameStamp;) {
        // Written again until the stamp differs from the first one, because a swap within one tick
        // would look like no change.
        GetParam().write(file, 7);
        struct stat status;
        ::stat(file.c_str(), &status);
        sameStamp = status.st_ctim.tv_sec == statusBefore.tv_sec && status.st_ctim.tv_nsec == statusBefore.tv_nsec;
    }
    fs::last_write_time(file, timeBefore);
    ASSERT_EQ(fs::file_size(file), sizeBefore);
    EXPECT_NEAR(smallestX(), 7, 1e-3);
    EXPECT_EQ(filesInCache(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    , OctreeOfASwappedFile,
    testing::Values(SwappedFile{
                        "ply",
                        [](const fs::path& file, double x) {
                            writeBinaryPly(MemoryCloud().addWall({x, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, 20, {}), file);
                        },
                        [](const fs::path& file) { return std::make_unique<PlySource>(file); }},
                    SwappedFile{"ptx",
                                [](const fs::path& file, double x) {
                                    // One column of two points with identity transforms, so x is
                                    // kept. As 1 and 7 both print as one digit, the size stays the
                                    // same.
                                    std::ofstream(file)
                                        << "1\n2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
                                           "0 0 0 1\n"
                                        << x << " 2 3 0.5\n"
                                        << x << " 2 4 0.5\n";
                                },
                                [](const fs::path& file) {
                                    return std::make_unique<ScanPointSource>(openPtx(file), Vec3d<double>());
                                }}),
    [](const auto& info) { return std::string(info.param.kind); });

} // namespace
} // namespace Yx
