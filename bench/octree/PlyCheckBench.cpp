// Times what an import of an ASCII PLY file of the sample site reads: the octree's build from the file, and then the
// check for records beyond the header's count, on the same source as the import does. Prints one JSON object, whose
// "check_per_build" is the share that the check adds to the build.
//
//     yx3d-bench-ply-check POINTS
//
// The files, some 40 bytes a point, go to the cache folder and are removed at the end.

#include "base/OnScopeExit.h"
#include "base/Time.h"
#include "points/OctreeCache.h"
#include "points/PlyFile.h"
#include "points/site/SampleSite.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <mutex>

namespace {

using namespace Yx;
namespace fs = std::filesystem;

double secondsFor(const auto& work)
{
    const double start = Time::now();
    work();
    return Time::now() - start;
}

/// As a scanner's software writes one: a line of position and colour a point. Returns the count of points.
uint64_t writeAsciiPly(const PointSource& source, const fs::path& file)
{
    std::mutex lock;
    std::vector<SourcePoint> points;
    source.read([&](std::span<const SourcePoint> batch, double) {
        const std::scoped_lock held(lock);
        points.insert(points.end(), batch.begin(), batch.end());
    });
    std::ofstream out(file);
    out << "ply\nformat ascii 1.0\nelement vertex " << points.size()
        << "\nproperty float x\nproperty float y\nproperty float z\n"
           "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    for (const auto& [position, color] : points)
        out << fmt::format("{:.4f} {:.4f} {:.4f} {} {} {}\n", position.x, position.y, position.z, color.r, color.g,
                           color.b);
    return points.size();
}

void measure(uint64_t points)
{
    const fs::path folder = octreeCacheFolder() / ("bench-" + std::to_string(getpid()));
    const fs::path ply = folder / "site.ply", octree = folder / "site.octree";
    fs::create_directories(folder);
    const OnScopeExit cleanUp([&] { fs::remove_all(folder); });
    points = writeAsciiPly(ScanPointSource(scanSampleSite({.points = points}), {}), ply);
    // Or the build would be throttled for the unwritten pages of its own input.
    sync();

    const PlySource source(ply);
    const double buildSeconds = secondsFor([&] { buildOctreeFile(source, octree); });
    std::string leftOver;
    const double checkSeconds = secondsFor([&] { leftOver = source.leftOver(); });
    if (!leftOver.empty())
        throw std::runtime_error("The file holds more than its header counts: " + leftOver);
    std::printf("{\"points\": %lu, \"file_mb\": %.0f, \"build_s\": %.2f, \"check_s\": %.3f, "
                "\"check_per_build\": %.3f}\n",
                points, double(fs::file_size(ply)) / (1 << 20), buildSeconds, checkSeconds,
                checkSeconds / buildSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view count = argc > 1 ? argv[1] : "";
    uint64_t points = 0;
    if (std::from_chars(count.begin(), count.end(), points).ptr != count.end() || points == 0 || argc > 2) {
        std::fputs("Usage: yx3d-bench-ply-check POINTS\n", stderr);
        return 2;
    }
    try {
        measure(points);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
