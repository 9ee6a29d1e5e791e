// Times building the lines of a regular grid, thinning out its labels, and the frames of a grid with labels in a
// scanned room, and prints one JSON object for each. Twice the segments should cost at most 2.5 times as much;
// thinning compares all pairs of labels, so its figures are only recorded. The labels read the depths of their
// points in every frame; a frame with those reads should cost at most 1.5 times one without them.
//
//     yx3d-bench-grid

#include "base/Time.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/scan/ScanImport.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/OffscreenSurface.h"

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>

namespace {

using namespace Yx3d;
using A = _3GridAttrContainer;

constexpr int Rounds = 9;

/// Main lines only, one unit apart: about `segments` of them, half along each axis.
double secondsToBuild(_3Grid& grid, size_t segments)
{
    const double half = double(segments) / 4;
    A& attributes = *grid.getGridAttrContainer();
    attributes.set(A::GridXScale, {-1, 1});
    attributes.set(A::GridYScale, {-1, 1});
    attributes.set(A::GridXScale, {-half, half});
    const double start = Kw_1_1::Time::now();
    attributes.set(A::GridYScale, {-half, half});
    return Kw_1_1::Time::now() - start;
}

void measureLines()
{
    constexpr size_t Count = 200'000;
    const auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->getGridAttrContainer()->set(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY));
    double single = HUGE_VAL, twice = HUGE_VAL;
    for (int round = 0; round < Rounds; ++round) {
        single = std::min(single, secondsToBuild(*grid, Count));
        twice = std::min(twice, secondsToBuild(*grid, 2 * Count));
    }
    const auto* lines = grid->getGeometry();
    std::printf("{\"built\": \"regular lines\", \"segments\": %zu, \"build_s\": %.4f, \"twice_as_many_s\": %.4f, "
                "\"ratio\": %.2f, \"made\": %zu}\n",
                Count, single, twice, twice / single, lines ? lines->getIndexBuffer()->getCount() / 2 : 0);
}

double secondsToThin(size_t count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 1919), y(0, 1079);
    _3BasicGridStyle::LabelMap labels;
    while (labels.size() < count)
        labels[{x(random), y(random)}] = {{}, "1", 1};
    const double start = Kw_1_1::Time::now();
    _3BasicGridStyle::consolidateLabels(labels, 40);
    return Kw_1_1::Time::now() - start;
}

void measureLabels()
{
    constexpr size_t Count = 1'000;
    double single = HUGE_VAL, twice = HUGE_VAL;
    for (int round = 0; round < Rounds; ++round) {
        single = std::min(single, secondsToThin(Count));
        twice = std::min(twice, secondsToThin(2 * Count));
    }
    std::printf("{\"thinned\": \"labels\", \"labels\": %zu, \"thin_s\": %.4f, \"twice_as_many_s\": %.4f, "
                "\"ratio\": %.2f}\n",
                Count, single, twice, twice / single);
}

/// The best of a few frames, each drawn whole and refined, which is when the labels are drawn.
double secondsPerFrame(Yx3d::ModelView& view)
{
    constexpr int Frames = 5;
    double best = HUGE_VAL;
    for (int frame = 0; frame < Frames; ++frame) {
        const double start = Kw_1_1::Time::now();
        view.ogl().update(true);
        view.waitUntilRefined();
        best = std::min(best, Kw_1_1::Time::now() - start);
    }
    return best;
}

/// A grid of a metre at table height over the floor of the sample site, a scanned room of 18 by 12 metres, seen
/// from a corner above it.
void measureLabelSight(Yx::ModelContext& model)
{
    constexpr uint64_t Points = 2'000'000;
    Yx::importSampleSite(model, {.points = Points, .stations = 2});
    Yx::SyncAll();
    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(Vec2i(1280, 720)));
    view->lookAt({8, -5.5, 3}, {-1, 1, 0});
    Yx::UIDispatcher::run("Grid3d:Show", {view, {}});
    {
        const AllocScene lock(&view->ogl(), AllocScene::getWriteContext());
        A& attributes = *_3Grid::getDefaultInstance(&view->scene(), false)->getGridAttrContainer();
        attributes.set(A::Position, {0, 0, 0.8});
        attributes.set(A::GridXScale, {-9, 9});
        attributes.set(A::GridYScale, {-6, 6});
        attributes.set(A::GridResolution, {1, 1});
        attributes.set(A::GridFlags, int(GridFlag::Labels | GridFlag::PrimaryX | GridFlag::PrimaryY));
    }
    view->waitUntilRefined();
    double reading = HUGE_VAL, notReading = HUGE_VAL;
    for (int round = 0; round < 3; ++round) {
        _3BasicGridStyle::setLabelsReadDepths(true);
        reading = std::min(reading, secondsPerFrame(*view));
        _3BasicGridStyle::setLabelsReadDepths(false);
        notReading = std::min(notReading, secondsPerFrame(*view));
    }
    _3BasicGridStyle::setLabelsReadDepths(true);
    size_t labels = 0;
    {
        const AllocScene lock(&view->ogl(), AllocScene::getReadContext());
        const _3Grid* grid = _3Grid::getDefaultInstance(&view->scene(), false);
        if (const auto* cache =
                static_cast<_3BasicGridStyle::cache_type*>(grid->getStyleCache_unsafe(grid->getGridStyle())))
            labels = cache->placed.size();
    }
    view->destroyWindow();
    std::printf("{\"frame\": \"grid labels in a scanned room\", \"points\": %llu, \"labels\": %zu, "
                "\"reading_depths_s\": %.4f, \"without_reads_s\": %.4f, \"ratio\": %.2f}\n",
                static_cast<unsigned long long>(Points), labels, reading, notReading, reading / notReading);
}

} // namespace

int main()
{
    // Large blocks would otherwise come fresh from the system each time, and the first touch of their pages would
    // be what is measured.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    Yx3d::attach();
    const auto context = Yx::Models::the()->newContext();
    context->makeCurrent();
    measureLines();
    measureLabels();
    measureLabelSight(*context);
    Yx::Models::the()->rmContext(context->getId());
    Yx::SyncAll();
    Yx3d::detach();
}
