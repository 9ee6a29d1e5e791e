#pragma once

#include <chrono>

namespace Yx {

/// How long a test waits for an event that comes at once on an idle machine before it calls the event lost: long
/// enough for any load that the tests meet, and short of the time that the test runner gives one test, so that a
/// fault fails with a message of its own and is not ended from outside.
inline constexpr std::chrono::seconds Patience{60};

/// The latest point of time to wait until, from now.
inline std::chrono::steady_clock::time_point patienceEnds()
{
    return std::chrono::steady_clock::now() + Patience;
}

} // namespace Yx
