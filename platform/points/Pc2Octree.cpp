#include "points/Pc2Octree.h"

#include "base/Time.h"

namespace Yx {

uint64_t pc2_Octree::nextTick()
{
    static std::atomic<uint64_t> latest = 0;
    const auto now = uint64_t(Time::now() * 1000);
    uint64_t previous = latest.load();
    while (!latest.compare_exchange_weak(previous, std::max(now, previous + 1))) {
    }
    return std::max(now, previous + 1);
}

} // namespace Yx
