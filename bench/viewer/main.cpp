// The viewer's benchmark. docs/performance.md says what its figures mean.

#include "ChildJob.h"
#include "TimedView.h"
#include "base/Time.h"
#include "points/ChunkedOctree.h"
#include "points/OctreeCache.h"

#include <fmt/format.h>

#include <variant>

namespace Bench {
namespace {

namespace fs = std::filesystem;

/// Both 0 when everything was cached.
struct BuildFigures {
    double seconds = 0, peakMegabytes = 0;
};

struct ViewFigures {
    uint64_t points = 0;
    double firstPicture, refined, fullFrame, movingFrame;
    PlainCamera camera;
};

std::map<Path, fs::file_time_type> listOctreeCache()
{
    std::map<Path, fs::file_time_type> files;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(Yx::octreeCacheFolder(), missing))
        files[entry.path()] = entry.last_write_time(missing);
    return files;
}

BuildFigures measureBuild(const Workload& workload)
{
    const auto cached = listOctreeCache();
    Session session;
    const double seconds = secondsFor([&] { session.open(workload); });
    if (listOctreeCache() == cached)
        return {};
    const BuildFigures figures{seconds, peakMegabytes()};

    // Leaves things as the host's first session with a cloud does: the driver has its shaders, the disk the octree.
    TimedView(workload).waitUntilRefined();
    sync();
    return figures;
}

ViewFigures measureView(const Workload& workload)
{
    ViewFigures figures;
    Session session;
    const double start = Time::now();
    session.open(workload);
    TimedView view(workload);
    figures.firstPicture = Time::now() - start;
    view.savePicture("first.png");
    view.waitUntilRefined();
    figures.refined = Time::now() - start;

    for (const auto& dataBase : session.dataBases())
        figures.points += dataBase->getChunkedOctree()->pointCount();
    figures.camera = view.camera();
    figures.fullFrame = view.timeFullFrame();
    figures.movingFrame = view.timeMovingFrame();
    return figures;
}

void run(const Workload& workload)
{
    ChildJob<std::monostate, BuildFigures> builder([&](std::monostate) { return measureBuild(workload); });
    ChildJob<PlainCamera, double> plainViewer(std::bind_front(timePlainFrame, workload));

    const BuildFigures build = builder.run({});
    const ViewFigures view = measureView(workload);
    const std::string plain =
        workload.withPlainFrame ? fmt::format("{:.1f}", 1000 * plainViewer.run(view.camera)) : "null";
    fmt::print(R"({{"points": {}, "build_s": {:.2f}, "build_peak_rss_mb": {:.0f}, "first_picture_s": {:.2f}, )"
               R"("refined_s": {:.2f}, "full_frame_ms": {:.1f}, "moving_frame_ms": {:.1f}, "plain_frame_ms": {}, )"
               R"("peak_rss_mb": {:.0f}}})"
               "\n",
               view.points, build.seconds, build.peakMegabytes, view.firstPicture, view.refined, 1000 * view.fullFrame,
               1000 * view.movingFrame, plain, peakMegabytes());
}

} // namespace
} // namespace Bench

int main(int argc, char* argv[])
{
    try {
        const auto workload = Bench::Workload::parse({argv + 1, argv + argc});
        if (workload.help)
            fmt::print("{}", workload.helpText());
        else
            Bench::run(workload);
        return 0;
    } catch (const Host::UsageError& error) {
        fmt::print(stderr, "yx3d-bench: {} (see --help)\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        fmt::print(stderr, "yx3d-bench: {}\n", error.what());
        return 1;
    }
}
