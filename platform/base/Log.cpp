/*
 * Sends each message to the console, if its level passes the threshold, and then to every
 * registered listener whatever the level. One process-wide state, made on first use, holds both;
 * its mutex guards the listener list.
 */
#include "base/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace Kw_1_1 {
namespace {

struct Log {
    Log()
    {
        console.set_level(spdlog::level::debug);
        console.set_pattern("%T.%e %L [%t] %s:%# %v");
        // Text that is no number counts as 0. With 2, levels numbered up to 2 are printed.
        if (const char* level = std::getenv("YX3D_LOG"))
            consoleLevel = std::atoi(level);
    }

    spdlog::logger console{"model", std::make_shared<spdlog::sinks::stderr_sink_mt>()};
    int consoleLevel = 0;
    std::mutex mutex;
    std::vector<const LogListener::Callback*> listeners;
};

Log& theLog()
{
    // Never destroyed: other statics log while they go.
    static Log& instance = *new Log;
    return instance;
}

spdlog::level::level_enum spdlogLevel(LogLevel level)
{
    switch (level) {
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Usage: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Info: return spdlog::level::info;
    default: return spdlog::level::debug;
    }
}

} // namespace

void log(LogLevel level, const String& text, std::source_location where)
{
    Log& state = theLog();
    if (static_cast<int>(level) <= state.consoleLevel) {
        const spdlog::source_loc location(where.file_name(), static_cast<int>(where.line()), where.function_name());
        state.console.log(location, spdlogLevel(level), spdlog::string_view_t(text.utf8()));
    }
    // Held while the callbacks run, so a callback must not log or create or destroy a listener:
    // the mutex is not recursive.
    std::scoped_lock lock(state.mutex);
    for (const auto* listener : state.listeners)
        (*listener)(level, text);
}

bool isLogOn(LogLevel level)
{
    std::scoped_lock lock(theLog().mutex);
    return static_cast<int>(level) <= theLog().consoleLevel || !theLog().listeners.empty();
}

LogListener::LogListener(Callback callback) : m_callback(std::move(callback))
{
    std::scoped_lock lock(theLog().mutex);
    // The list keeps the address of the member, so the listener has to stay where it was
    // constructed.
    theLog().listeners.push_back(&m_callback);
}

LogListener::~LogListener()
{
    // Waits for a message that is being delivered, so no other thread is still inside the callback
    // when it is destroyed.
    std::scoped_lock lock(theLog().mutex);
    std::erase(theLog().listeners, &m_callback);
}

} // namespace Kw_1_1
