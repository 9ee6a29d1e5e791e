// Times building the lines of a regular grid, and thinning out its labels, and prints one JSON object for each.
// Twice the segments should cost at most 2.5 times as much; thinning compares all pairs of labels, so its figures
// are only recorded.
//
//     yx3d-bench-grid

#include "base/Time.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "view3d/Library.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3Grid.h"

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
    Yx::Models::the()->rmContext(context->getId());
    Yx::SyncAll();
    Yx3d::detach();
}
