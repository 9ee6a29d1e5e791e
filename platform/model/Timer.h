#pragma once

#include "base/BaseNode.h"
#include "base/String.h"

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

/// A timer for a class that derives from it and acts in `fire`, which runs on the UI thread. It may be started and
/// stopped on any thread; destroying it unschedules it, after a call that is running, so a raw pointer that `fire`
/// follows stays good while the timer lives.
class ThreadSafeTimer : public BaseNode {
    KW_CLASS(ThreadSafeTimer, BaseNode)
public:
    explicit ThreadSafeTimer(String name = {}) : m_name(std::move(name)) {}
    ~ThreadSafeTimer() override { m_timer.unschedule(); }

    /// Once after `seconds`, or every `seconds` with `repeat`. Starting again starts over.
    void start(double seconds, bool repeat = false)
    {
        repeat ? m_timer.schedule(seconds) : m_timer.scheduleOnce(seconds);
    }
    void stop() { m_timer.unschedule(); }
    bool isRunning() const { return m_timer.isScheduled(); }
    const String& getName() const { return m_name; }

protected:
    virtual void fire() = 0;

private:
    const String m_name;
    Timer m_timer{[this] { fire(); }};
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
