#pragma once

#include "base/Namespaces.h"

#include <chrono>

namespace Kw_1_1 {

struct Time {
    /// Monotonic seconds, always above 0.
    static double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace Kw_1_1
