#pragma once

#include "base/Namespaces.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Kw_1_1 {

/// The one steady clock that paced work reads. A test may stop it and move it by hand, so that nothing sleeps.
class SteadyClock {
public:
    static int64_t nanoseconds()
    {
        if (manual())
            return manualNow();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    /// Stops the clock where it stands, or lets it run on from the real time.
    static void setManual(bool stopped)
    {
        if (stopped)
            manualNow() = nanoseconds();
        manual() = stopped;
    }
    static bool isManual() { return manual(); }
    /// While it is stopped.
    static void advance(int64_t nanoseconds) { manualNow() += nanoseconds; }

private:
    static std::atomic<bool>& manual()
    {
        static std::atomic<bool> stopped = false;
        return stopped;
    }
    static std::atomic<int64_t>& manualNow()
    {
        static std::atomic<int64_t> now = 0;
        return now;
    }
};

struct Time {
    /// Monotonic seconds, always above 0.
    static double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace Kw_1_1
