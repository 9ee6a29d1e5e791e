// The viewer's benchmark. docs/performance.md says what its figures mean.

#include "ChildJob.h"
#include "TimedView.h"
#include "base/Time.h"
#include "points/ChunkedOctree.h"
#include "points/OctreeCache.h"
#include "points/PointLoadHandler.h"

#include <fmt/format.h>

#include <unistd.h>

#include <variant>

namespace Bench {
namespace {

namespace fs = std::filesystem;

/// What stands for no budget: more than any view here needs, and less than would crowd the machine.
constexpr size_t LargeMemoryBudget = size_t(4) << 30;

/// Both 0 when everything was cached.
struct BuildFigures {
    // The peak is that of the child which built the octrees, so it stays out of the figures for
    // viewing.
    double seconds = 0, peakMegabytes = 0;
};

// Passed between processes as raw bytes by the suite's ChildJob, which demands a trivially
// copyable type. A string or a vector in here would not compile.
struct Figures {
    uint64_t points = 0;
    int scans = 0;
    BuildFigures build;
    // The first three count from the same start, before the model is opened, so firstShown is at
    // most firstPicture and that at most refined. A plainFrame of 0 means that none was timed.
    double firstPicture = 0, firstShown = 0, refined = 0, movingFrame = 0, plainFrame = 0;
    FullFrame fullFrame, fullFrameLargeBudget;
    double peakWhileViewing = 0; ///< Before the large budget.
    // Includes all that came before, so it is never below peakWhileViewing.
    double peakWithLargeBudget = 0;
    PlainCamera camera;
};

// A folder that does not exist gives an empty map. Names are kept with their times, so a file
// written again under its old name also counts as a change.
std::map<Path, fs::file_time_type> listOctreeCache()
{
    std::map<Path, fs::file_time_type> files;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(Yx::octreeCacheFolder(), missing))
        files[entry.path()] = entry.last_write_time(missing);
    return files;
}

// Opens the workload once and compares the cache before and after. If nothing in it changed, the
// time was one of loading, not building, and zeros are returned without the view below.
BuildFigures measureBuild(const Workload& workload)
{
    const auto cached = listOctreeCache();
    Session session;
    const double seconds = secondsFor([&] { session.open(workload); });
    if (listOctreeCache() == cached)
        return {};
    // Taken before the view opens, whose memory would otherwise count towards the build.
    const BuildFigures figures{seconds, peakMegabytes()};

    // Leaves things as the host's first session with a cloud does: the driver has its shaders, the disk the octree.
    TimedView(workload).waitUntilRefined();
    // Has the new octree files written to disk now, so that this does not go on during the timings
    // that follow.
    sync();
    return figures;
}

// The order matters. The clock starts before the model is opened, so loading is part of the first
// three figures. The large budget comes last, because the peak never falls and would hide that of
// the ordinary budget.
void measureView(const Workload& workload, Figures& figures)
{
    Session session;
    const double start = Time::now();
    session.open(workload);
    TimedView view(workload);
    figures.firstPicture = Time::now() - start;
    figures.firstShown = view.firstShown() - start;
    view.savePicture("first.png");
    view.waitUntilRefined();
    figures.refined = Time::now() - start;

    const auto dataBases = session.dataBases();
    figures.scans = int(dataBases.size());
    for (const auto& dataBase : dataBases)
        figures.points += dataBase->getChunkedOctree()->pointCount();
    // Taken before any turning, so that the plain frame shows the view as it was opened.
    figures.camera = view.camera();
    figures.fullFrame = view.timeFullFrame();
    figures.movingFrame = view.timeMovingFrame();
    figures.peakWhileViewing = peakMegabytes();
    figures.fullFrameLargeBudget = view.timeFullFrame(LargeMemoryBudget);
    figures.peakWithLargeBudget = peakMegabytes();
}

Figures measure(const Workload& workload)
{
    // Both children are forked here, before this process opens a session, and then wait for run.
    // The build has one to itself, so that its memory does not count here and the cache is filled
    // before measureView loads from it.
    ChildJob<std::monostate, BuildFigures> builder([&](std::monostate) { return measureBuild(workload); });
    ChildJob<PlainCamera, double> plainViewer(std::bind_front(timePlainFrame, workload));

    Figures figures;
    figures.build = builder.run({});
    measureView(workload, figures);
    // By now measureView has closed its view and session, so the two do not compete for memory. If
    // no plain frame is wanted, the child ends without work when plainViewer is destroyed.
    if (workload.withPlainFrame)
        figures.plainFrame = plainViewer.run(figures.camera);
    return figures;
}

std::string describe(const Figures& figures)
{
    // Gives a finished JSON object, which goes into the outer one as it is. Doubled braces stand
    // for single ones in the output. Seconds become milliseconds: 0.0123 is written as 12.3.
    const auto fullFrame = [](const FullFrame& frame) {
        return fmt::format(
            R"({{"ms": {:.1f}, "frames": {}, "passes": {}, "samples": {}, "wants_detail": {}, "loaded_mb": {:.0f}}})",
            1000 * frame.seconds, frame.frames, frame.passes, frame.samples, frame.wantsDetail, frame.loadedMegabytes);
    };
    return fmt::format(R"({{"points": {}, "scans": {}, "build_s": {:.2f}, "build_peak_rss_mb": {:.0f}, )"
                       R"("first_picture_s": {:.2f}, "first_shown_s": {:.2f}, "refined_s": {:.2f}, "full_frame": {}, )"
                       R"("full_frame_large_budget": {}, "moving_frame_ms": {:.1f}, "plain_frame_ms": {}, )"
                       R"("peak_rss_mb": {:.0f}, "peak_rss_large_budget_mb": {:.0f}}})",
                       figures.points, figures.scans, figures.build.seconds, figures.build.peakMegabytes,
                       figures.firstPicture, figures.firstShown, figures.refined, fullFrame(figures.fullFrame),
                       fullFrame(figures.fullFrameLargeBudget), 1000 * figures.movingFrame,
                       figures.plainFrame > 0 ? fmt::format("{:.1f}", 1000 * figures.plainFrame) : "null",
                       figures.peakWhileViewing, figures.peakWithLargeBudget);
}

/// The site at two sizes from 1 to 64 stations, each as one cloud and as separate scans, and one large cloud from 16
/// stations.
void runSuite(const Workload& base)
{
    // The code below relies on these places: index 1 is 4 stations, 2 is 16 and 3 is 64. The
    // exponent of 1/4 further down also rests on the step from 4 to 64.
    constexpr int StationCounts[] = {1, 4, 16, 64};
    constexpr uint64_t SiteSizes[] = {20'000'000, 100'000'000}, LargeCloud = 1'000'000'000;

    struct Case {
        Workload workload;
        std::unique_ptr<ChildJob<std::monostate, Figures>> job;
    };
    std::vector<Case> cases;
    const auto add = [&](uint64_t points, int stations, bool separate) {
        Workload workload = base;
        workload.suite = false;
        workload.points = points;
        workload.stations = stations;
        workload.separateScans = separate;
        // The first picture and the end of refinement count in plain frames only where many scans are compared.
        workload.withPlainFrame = base.withPlainFrame && separate && stations == StationCounts[3];
        // The job stays empty until the list is complete, so that all children are forked together
        // below.
        cases.push_back({workload, nullptr});
    };
    // Fixes the order that all later indices count on: by size, then stations, then one cloud
    // before separate scans. That makes 2 * 4 * 2 = 16 cases, and the large cloud is the 17th.
    for (const uint64_t points : SiteSizes) {
        for (const int stations : StationCounts) {
            add(points, stations, false);
            add(points, stations, true);
        }
    }
    // A --points other than the default replaces the billion here and leaves the two site sizes
    // alone. The default itself, 100 million, stands for no wish and gives the billion.
    add(base.points != Workload().points ? base.points : LargeCloud, StationCounts[2], false);
    // Forked before any thread starts.
    for (Case& c : cases)
        c.job = std::make_unique<ChildJob<std::monostate, Figures>>(
            [w = c.workload](std::monostate) { return measure(w); });

    std::vector<Figures> results;
    for (Case& c : cases) {
        results.push_back(c.job->run({}));
        // Waits until the child has exited, so that its memory is free again before the next case
        // is timed.
        c.job.reset();
        fmt::print("{}\n", describe(results.back()));
        // Shows each case as soon as it is done, and keeps it even if a later one fails.
        std::fflush(stdout);
    }

    fmt::print(R"({{"compared": [)");
    const char* separator = "";
    // Goes through pairs of one cloud and its separate scans. With 17 results the last index is
    // 14, which leaves out the large cloud at 16, as it has no partner.
    for (size_t index = 0; index + 2 < results.size(); index += 2) {
        const Figures &cloud = results[index], &scans = results[index + 1];
        fmt::print(R"({}{{"points": {}, "scans": {}, "full_frame_ratio": {:.2f}, "moving_frame_ratio": {:.2f}, )"
                   R"("frames_per_full_frame": {}, "passes_per_scan": {:.2f}, "budget_against_large": {:.2f}}})",
                   separator, cloud.points, scans.scans, scans.fullFrame.seconds / cloud.fullFrame.seconds,
                   scans.movingFrame / cloud.movingFrame, scans.fullFrame.frames,
                   scans.fullFrame.passes / std::max(scans.scans, 1),
                   scans.fullFrame.seconds / scans.fullFrameLargeBudget.seconds);
        separator = ", ";
    }
    fmt::print("]");
    // 8 results for each size, so a case is at size * 8 + 2 * station index, plus 1 for separate
    // scans. Offset 3 is 4 separate scans and 7 is 64, each with its single cloud just before it.
    // The 100 million points from 16 stations in one cloud are at 8 + 4 = 12.
    const size_t perSize = std::size(StationCounts) * 2;
    for (size_t size = 0; size < std::size(SiteSizes); ++size) {
        const Figures &four = results[size * perSize + 3], &many = results[size * perSize + 7];
        const Figures &fourCloud = results[size * perSize + 2], &manyCloud = results[size * perSize + 6];
        // Of the ratio to one cloud, for each doubling of the scans.
        const double slope = std::pow((many.fullFrame.seconds / manyCloud.fullFrame.seconds) /
                                          (four.fullFrame.seconds / fourCloud.fullFrame.seconds),
                                      1.0 / 4);
        // From 4 to 64 scans is four doublings, hence the fourth root. If the ratio to one cloud
        // grows from 1.5 to 3, the slope is 2^(1/4), about 1.19; 1 would mean that more scans cost
        // no more than one cloud does.
        const double movingSlope =
            std::pow((many.movingFrame / manyCloud.movingFrame) / (four.movingFrame / fourCloud.movingFrame), 1.0 / 4);
        fmt::print(R"(, "slope_4_to_64_at_{}": {:.2f}, "moving_slope_4_to_64_at_{}": {:.2f}, )"
                   R"("first_picture_64_in_plain_frames_at_{}": {:.3f}, )"
                   R"("first_shown_64_in_plain_frames_at_{}": {:.3f}, "refined_64_in_plain_frames_at_{}": {:.3f})",
                   SiteSizes[size], slope, SiteSizes[size], movingSlope, SiteSizes[size],
                   many.firstPicture / many.plainFrame, SiteSizes[size], many.firstShown / many.plainFrame,
                   SiteSizes[size], many.refined / many.plainFrame);
    }
    // The peak is bounded by a share of the machine where the loader's budget grows with it.
    const Figures &large = results.back(), &hundred = results[perSize + 4];
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Both clouds come from 16 stations, so the first ratio shows the effect of the number of
    // points alone. Pages and page size are multiplied as doubles, which cannot overflow as a long
    // might.
    fmt::print(R"(, "large_against_100_million": {:.2f}, "large_peak_rss_mb": {:.0f}, "machine_memory_mb": {:.0f}, )"
               R"("loader_budget_most_mb": {:.0f}}})"
               "\n",
               large.fullFrame.seconds / hundred.fullFrame.seconds, large.peakWhileViewing,
               double(pages) * double(pageSize) / (1 << 20),
               double(Yx::PointLoadHandler::defaultMemoryBudget().most) / (1 << 20));
}

} // namespace
} // namespace Bench

// Results go to stdout and errors to stderr, so that the output can be read as JSON. The exit
// status is 2 for a wrong command line and 1 for a failed measurement.
int main(int argc, char* argv[])
{
    try {
        const auto workload = Bench::Workload::parse({argv + 1, argv + argc});
        // Help wins over everything else on the command line, provided that all of it could be
        // parsed.
        if (workload.help)
            fmt::print("{}", workload.helpText());
        else if (workload.suite)
            Bench::runSuite(workload);
        else
            fmt::print("{}\n", Bench::describe(Bench::measure(workload)));
        return 0;
    } catch (const Host::UsageError& error) {
        fmt::print(stderr, "yx3d-bench: {} (see --help)\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        fmt::print(stderr, "yx3d-bench: {}\n", error.what());
        return 1;
    }
}
