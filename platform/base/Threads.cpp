/*
 * Names the calling thread and keeps the id of the main one.
 */
#include "base/Threads.h"

#include <pthread.h>
#include <string>

namespace Kw_1_1 {

void setThreadName(std::string_view name)
{
    constexpr size_t longestName = 15;
    pthread_setname_np(pthread_self(), std::string(name.substr(0, longestName)).c_str());
}

std::thread::id MainThreadIdContainer::getMainThreadID()
{
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}

// Forces the first call at load, since that call settles the id.
[[maybe_unused]] static const std::thread::id notedAtLoad = MainThreadIdContainer::getMainThreadID();

} // namespace Kw_1_1
