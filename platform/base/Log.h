#pragma once

#include "base/String.h"

#include <functional>
#include <source_location>

namespace Kw_1_1 {

/// Usage records say what a user turned on, for the maker's statistics; they go to the log only.
enum class LogLevel { Error = 1, Usage = 2, Warning = 3, Info = 5, Debug = 8 };

/// Appends a line to the log, from any thread. Standard error gets the lines up to the level in the environment
/// variable YX3D_LOG (a LogLevel's number); without it, none.
void log(LogLevel level, const String& text, std::source_location where = std::source_location::current());

/// True when a line of that level would reach anybody.
bool isLogOn(LogLevel level = LogLevel::Debug);

/// Hears every line while it lives, on the thread that logs it and one line at a time. It must not log itself.
class LogListener {
public:
    using Callback = std::function<void(LogLevel, const String&)>;

    explicit LogListener(Callback callback);
    LogListener(const LogListener&) = delete;
    ~LogListener();

private:
    Callback m_callback;
};

} // namespace Kw_1_1
