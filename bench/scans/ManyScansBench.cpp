// Times what the host does with a PTX file of many scans of one point each: the open, the framing and the refined
// first picture, with the octree cache empty and then full, and prints one JSON object for each count. Twice the
// scans should cost at most 2.5 times as much. A third run of each, with the cache full, weighs the heap: what the
// refined picture holds and the most that it held on the way, both in bytes a scan, from the difference between N
// and twice N.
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

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Kw_1_1::make;
using Kw_1_1::String;
using Kw_1_1::Vec2i;

struct Run {
    char folder[256] = {}; ///< Holds the scans and the octree cache.
    bool weighs = false;
};

struct Shown {
    double seconds = 0;
    size_t heapHeld = 0, heapPeak = 0; ///< In bytes, from the start of the open.
};

/// The bytes of every block that malloc has handed out, the driver's too, and not yet got back, now and at most since
/// the last reset.
std::atomic<size_t> heapBytes = 0, heapPeakBytes = 0;

void resetHeapPeak()
{
    heapPeakBytes = heapBytes.load();
}

void* counted(void* block)
{
    if (block) {
        const size_t now = heapBytes += malloc_usable_size(block);
        for (size_t peak = heapPeakBytes; now > peak && !heapPeakBytes.compare_exchange_weak(peak, now);) {
        }
    }
    return block;
}

void uncount(void* block)
{
    if (block)
        heapBytes -= malloc_usable_size(block);
}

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
Shown show(const Run& run)
{
    const fs::path folder = run.folder;
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    // The software driver otherwise draws on threads of its own, and keeps as many pictures in its pool as got ahead
    // of them, which blurs the weight by several megabytes from run to run.
    if (run.weighs)
        setenv("LP_NUM_THREADS", "0", 1);
    Yx::Models::the()->setAppInterface(make<Yx::AppInterface>());
    Yx3d::attach();
    const Yx::OnScopeExit detach(Yx3d::detach);
    Host::Document document(false);
    document.model().makeCurrent();

    resetHeapPeak();
    const size_t heapBefore = heapBytes;
    const double start = Yx::Time::now();
    document.open({folder / "scans.ptx"}, [](const String&, double) { return true; });
    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(Vec2i(320, 200)));
    Host::aimCamera(*view, std::nullopt);
    const bool refined = view->waitUntilRefined(std::chrono::hours(1));
    const Shown shown{Yx::Time::now() - start, heapBytes - heapBefore, heapPeakBytes - heapBefore};
    view->destroyWindow();
    if (!refined)
        throw std::runtime_error("The view was not refined.");
    return shown;
}

using Job = Bench::ChildJob<Run, Shown>;

struct Figures {
    Shown empty, full, weighed;
};

Figures measure(Job& withEmptyCache, Job& withFullCache, Job& weighing, int count)
{
    char name[] = "/tmp/yx3d-bench-scans-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("No folder can be made in /tmp.");
    Run run;
    fmt::format_to_n(run.folder, sizeof run.folder - 1, "{}", name);
    writeScans(fs::path(name) / "scans.ptx", count);
    Figures figures{withEmptyCache.run(run), withFullCache.run(run)};
    run.weighs = true;
    figures.weighed = weighing.run(run);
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
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 6; ++i)
        jobs.push_back(std::make_unique<Job>(show));

    const Figures single = measure(*jobs[0], *jobs[1], *jobs[2], count);
    const Figures twice = measure(*jobs[3], *jobs[4], *jobs[5], 2 * count);
    for (const auto& [cache, one, two] :
         {std::tuple("empty", single.empty, twice.empty), std::tuple("full", single.full, twice.full)}) {
        std::printf("{\"octree_cache\": \"%s\", \"scans\": %d, \"show_s\": %.2f, \"twice_as_many_s\": %.2f, "
                    "\"ratio\": %.2f",
                    cache, count, one.seconds, two.seconds, two.seconds / one.seconds);
        if (cache == std::string_view("full")) {
            const auto perScan = [count](size_t one, size_t two) { return (double(two) - double(one)) / count; };
            std::printf(", \"heap_held_bytes_a_scan\": %.0f, \"heap_peak_bytes_a_scan\": %.0f",
                        perScan(single.weighed.heapHeld, twice.weighed.heapHeld),
                        perScan(single.weighed.heapPeak, twice.weighed.heapPeak));
        }
        std::printf("}\n");
    }
}

// Every block passes through here, so that what the libraries below take, the GL driver's too, is counted. Blocks
// are weighed by what they really hold, which a free can tell without a table.

extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;

void* malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

void* realloc(void* block, size_t size) noexcept
{
    uncount(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block, and a realloc to nothing frees it.
    return counted(moved ? moved : size ? block : nullptr);
}

void free(void* block) noexcept
{
    uncount(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    return memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *block = memalign(alignment, size);
    return *block || !size ? 0 : ENOMEM;
}

void* valloc(size_t size) noexcept
{
    return memalign(size_t(sysconf(_SC_PAGESIZE)), size);
}
}
