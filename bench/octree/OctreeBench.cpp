// Times building and opening the octree of a binary PLY file of the sample site, and the fingerprint of the file's
// bytes that a build through the cache adds, and prints one JSON object.
//
//     yx3d-bench-octree POINTS [solid|points]
//
// The files, some 50 bytes a point, go to the cache folder and are removed at the end.

#include "base/OnScopeExit.h"
#include "base/Time.h"
#include "points/OctreeCache.h"
#include "points/PlyFile.h"
#include "points/site/SampleSite.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

namespace {

using namespace Yx;
namespace fs = std::filesystem;

constexpr double Megabyte = 1 << 20;

double secondsFor(const auto& work)
{
    const double start = Time::now();
    work();
    return Time::now() - start;
}

void measure(uint64_t points, LeafKind leaves)
{
    const fs::path folder = octreeCacheFolder() / ("bench-" + std::to_string(getpid()));
    const fs::path ply = folder / "site.ply", file = folder / "site.octree";
    fs::create_directories(folder);
    const OnScopeExit cleanUp([&] { fs::remove_all(folder); });
    writeBinaryPly(ScanPointSource(scanSampleSite({.points = points}), {}), ply);
    // Or the build would be throttled for the unwritten pages of its own input.
    sync();

    const double buildSeconds = secondsFor([&] { buildOctreeFile(PlySource(ply), file, {.leaves = leaves}); });
    const double fingerprintSeconds = secondsFor([&] { withFingerprints(PlySource(ply).identity()); });
    std::shared_ptr<ChunkedOctree> octree;
    const double openSeconds = secondsFor([&] { octree = ChunkedOctree::open(file); });

    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"points\": %lu, \"build_s\": %.2f, \"open_s\": %.3f, \"peak_rss_mb\": %.0f, \"file_mb\": %.0f, "
                "\"chunks\": %zu, \"fingerprint_per_build\": %.3f}\n",
                octree->pointCount(), buildSeconds, openSeconds, usage.ru_maxrss * 1024 / Megabyte,
                fs::file_size(file) / Megabyte, octree->chunkCount(), fingerprintSeconds / buildSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view count = argc > 1 ? argv[1] : "", kind = argc > 2 ? argv[2] : "solid";
    uint64_t points = 0;
    if (std::from_chars(count.begin(), count.end(), points).ptr != count.end() || points == 0 || argc > 3 ||
        (kind != "solid" && kind != "points")) {
        std::fputs("Usage: yx3d-bench-octree POINTS [solid|points]\n", stderr);
        return 2;
    }
    try {
        measure(points, kind == "solid" ? LeafKind::Solid : LeafKind::OctantPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
