#include "points/Pc2Octree.h"

#include "base/Time.h"

namespace Yx {

uint64_t pc2_Octree::nextTick()
{
    static std::atomic<uint64_t> latest = 0;
    const auto now = uint64_t(SteadyClock::nanoseconds() / 1'000'000);
    uint64_t previous = latest.load();
    while (!latest.compare_exchange_weak(previous, std::max(now, previous + 1))) {
    }
    return std::max(now, previous + 1);
}

void pc2_Octree::keepUses(uint64_t since, uint64_t tick)
{
    // Another view may show what an earlier pass found; a pass of its own ends what any view kept.
    if (keptAt >= lastPassTick)
        since = std::min(since, keptSince.load());
    keptSince = since;
    keptAt = std::max(keptAt.load(), tick);
    uint64_t latest = lastPassTick;
    while (latest < tick && !lastPassTick.compare_exchange_weak(latest, tick)) {
    }
}

} // namespace Yx
