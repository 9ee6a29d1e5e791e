// Times what the host does with a PTX file of many scans of one point each: the open, the framing and the refined
// first picture, with the octree cache empty and then full, and prints one JSON object for each count. Twice the
// scans should cost at most 2.5 times as much.
//
//     yx3d-bench-many-scans [--scans N]    N and twice N, 1000 unless given

#include "../viewer/ChildJob.h"
#include "Document.h"
#include "Framing.h"
#include "base/OnScopeExit.h"
#include "base/Time.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "window/OffscreenSurface.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Kw_1_1::make;
using Kw_1_1::String;
using Kw_1_1::Vec2i;

struct Run {
    char folder[256] = {}; ///< Holds the scans and the octree cache.
};

/// A row of scanners half a metre apart, each with one point a metre ahead.
void writeScans(const fs::path& file, int count)
{
    std::ofstream out(file);
    for (int scan = 0; scan < count; ++scan) {
        const double x = 0.5 * (scan % 100), y = 0.5 * (scan / 100);
        out << fmt::format("1\n1\n{0} {1} 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n{0} {1} 0 1\n", x, y)
            << "1 0.5 0.2 0.5\n";
    }
}

/// In a process of its own, as the host's would be: the open, the framing and the refined first picture.
double secondsToShow(const Run& run)
{
    const fs::path folder = run.folder;
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    Yx::Models::the()->setAppInterface(make<Yx::AppInterface>());
    Yx3d::attach();
    const Yx::OnScopeExit detach(Yx3d::detach);
    Host::Document document(false);
    document.model().makeCurrent();

    const double start = Yx::Time::now();
    document.open({folder / "scans.ptx"}, [](const String&, double) { return true; });
    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(Vec2i(320, 200)));
    Host::aimCamera(*view, std::nullopt);
    const bool refined = view->waitUntilRefined(std::chrono::hours(1));
    const double seconds = Yx::Time::now() - start;
    view->destroyWindow();
    if (!refined)
        throw std::runtime_error("The view was not refined.");
    return seconds;
}

struct Figures {
    double empty = 0, full = 0;
};

Figures measure(Bench::ChildJob<Run, double>& withEmptyCache, Bench::ChildJob<Run, double>& withFullCache, int count)
{
    char name[] = "/tmp/yx3d-bench-scans-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("No folder can be made in /tmp.");
    Run run;
    fmt::format_to_n(run.folder, sizeof run.folder - 1, "{}", name);
    writeScans(fs::path(name) / "scans.ptx", count);
    const Figures figures{withEmptyCache.run(run), withFullCache.run(run)};
    fs::remove_all(name);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const bool counted = argc == 3 && std::string_view(argv[1]) == "--scans";
    const int count = counted ? std::atoi(argv[2]) : 1000;
    if ((argc != 1 && !counted) || count <= 0) {
        std::fprintf(stderr, "usage: yx3d-bench-many-scans [--scans N]\n");
        return 2;
    }
    // All children are forked before any thread starts.
    std::vector<std::unique_ptr<Bench::ChildJob<Run, double>>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(std::make_unique<Bench::ChildJob<Run, double>>(secondsToShow));

    const Figures single = measure(*jobs[0], *jobs[1], count);
    const Figures twice = measure(*jobs[2], *jobs[3], 2 * count);
    for (const auto& [cache, one, two] :
         {std::tuple("empty", single.empty, twice.empty), std::tuple("full", single.full, twice.full)}) {
        std::printf("{\"octree_cache\": \"%s\", \"scans\": %d, \"show_s\": %.2f, \"twice_as_many_s\": %.2f, "
                    "\"ratio\": %.2f}\n",
                    cache, count, one, two, two / one);
    }
}
