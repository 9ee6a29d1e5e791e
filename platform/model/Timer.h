#pragma once

#include "base/Namespaces.h"

#include <functional>
#include <optional>

namespace Yx {

/// Calls a function on the UI thread at an interval, until it is unscheduled or destroyed. Both may happen inside the
/// call; on another thread, both wait for a call that is running.
class Timer {
public:
    explicit Timer(std::function<void()> callback) : m_callback(std::move(callback)) {}
    Timer(const Timer&) = delete;
    ~Timer() { unschedule(); }

    /// The first call comes after one interval. Scheduling again starts over.
    void schedule(double intervalSeconds);
    /// One call only.
    void scheduleOnce(double delaySeconds);
    void unschedule();
    bool isScheduled() const;

    /// The timers' clock, in seconds.
    static double now();
    /// For the event loop: how long until `fireDueTimers` has something to do.
    static std::optional<double> secondsUntilNext();
    static bool fireDueTimers();

private:
    void enter(double delay, std::optional<double> interval);

    const std::function<void()> m_callback;
};

/// While one exists, the timers' clock stands still except when it is advanced. For tests, on the UI thread.
class ManualClock {
public:
    ManualClock();
    ManualClock(const ManualClock&) = delete;
    ~ManualClock();

    /// Fires every timer on the way, each at its own time.
    void advance(double seconds);
};

} // namespace Yx
