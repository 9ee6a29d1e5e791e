#pragma once

#include "base/Namespaces.h"

#include <string_view>
#include <thread>

namespace Kw_1_1 {

/// Names the calling thread for debuggers and profilers, which show the first 15 characters.
void setThreadName(std::string_view name);

/// The thread that loaded the program runs the user interface.
struct MainThreadIdContainer {
    static std::thread::id getMainThreadID();
    static bool isMainThread() { return std::this_thread::get_id() == getMainThreadID(); }
};

} // namespace Kw_1_1
