/*
 * Keeps the pending timers in one mutex-guarded table and runs their callbacks when they fall due.
 * Scheduling writes an entry keyed by the timer's address, so a second call replaces the first,
 * and then wakes the event loop, whose wait may now be too long. Callbacks run with the mutex
 * released, and the firing list marks them meanwhile. That mark keeps a timer from being entered
 * again by a nested event loop and tells other threads how long to wait.
 */
#include "model/Timer.h"

#include "base/OnScopeExit.h"
#include "base/Threads.h"
#include "base/Time.h"
#include "model/Functors.h"

#include <condition_variable>

namespace Yx {
namespace {

struct Schedule {
    struct Entry {
        double due;
        std::optional<double> interval;
    };

    std::mutex mutex;
    std::condition_variable callEnded;
    std::map<const Timer*, Entry> entries;
    std::vector<const Timer*> firing; ///< More than one when a callback pumps events.
    std::optional<double> manualTime;

    double now() const { return manualTime ? *manualTime : Time::now(); }
    bool isFiring(const Timer* timer) const { return std::ranges::count(firing, timer) > 0; }

    auto earliest()
    {
        auto best = entries.end();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            if (!isFiring(entry->first) && (best == entries.end() || entry->second.due < best->second.due))
                best = entry;
        }
        return best;
    }
};

Schedule& theSchedule()
{
    // Not destroyed at exit, so timers with static lifetime can still unschedule themselves.
    static auto& schedule = *new Schedule;
    return schedule;
}

} // namespace

void Timer::enter(double delay, std::optional<double> interval)
{
    {
        std::scoped_lock lock(theSchedule().mutex);
        theSchedule().entries[this] = {theSchedule().now() + delay, interval};
    }
    DelayedAppInterfaceOperations::wakeUp();
}

void Timer::schedule(double intervalSeconds)
{
    // With an interval of zero, a timer would be due again at the same instant and the loop in
    // fireDueTimers would not end.
    constexpr double shortestInterval = 0.001;
    enter(intervalSeconds, std::max(intervalSeconds, shortestInterval));
}

void Timer::scheduleOnce(double delaySeconds)
{
    enter(delaySeconds, std::nullopt);
}

void Timer::unschedule()
{
    Schedule& schedule = theSchedule();
    std::unique_lock lock(schedule.mutex);
    // The main thread must not wait: it may be inside this very callback, which could then not
    // finish.
    if (!MainThreadIdContainer::isMainThread())
        schedule.callEnded.wait(lock, [&] { return !schedule.isFiring(this); });
    schedule.entries.erase(this);
}

bool Timer::isScheduled() const
{
    std::scoped_lock lock(theSchedule().mutex);
    return theSchedule().entries.contains(this);
}

double Timer::now()
{
    std::scoped_lock lock(theSchedule().mutex);
    return theSchedule().now();
}

std::optional<double> Timer::secondsUntilNext()
{
    Schedule& schedule = theSchedule();
    std::scoped_lock lock(schedule.mutex);
    const auto next = schedule.earliest();
    if (next == schedule.entries.end())
        return std::nullopt;
    return std::max(next->second.due - schedule.now(), 0.0);
}

bool Timer::fireDueTimers()
{
    Schedule& schedule = theSchedule();
    std::unique_lock lock(schedule.mutex);
    const double now = schedule.now();
    bool fired = false;
    for (auto next = schedule.earliest(); next != schedule.entries.end() && next->second.due <= now;
         next = schedule.earliest()) {
        // A copy, because the call may destroy its timer.
        auto callback = next->first->m_callback;
        schedule.firing.push_back(next->first);
        // Rearmed before the call, so that the callback can unschedule or reschedule its timer.
        // Counted from now: with interval 1, a call due at 5.0 but made at 5.3 is next due at 6.3.
        if (next->second.interval)
            next->second.due = now + *next->second.interval;
        else
            schedule.entries.erase(next);

        lock.unlock();
        const OnScopeExit endCall([&] {
            lock.lock();
            schedule.firing.pop_back();
            schedule.callEnded.notify_all();
        });
        // The moved-out callback is destroyed with this statement, so its captures go while the
        // timer still counts as firing and the mutex is free.
        std::exchange(callback, nullptr)();
        fired = true;
    }
    return fired;
}

ManualClock::ManualClock()
{
    std::scoped_lock lock(theSchedule().mutex);
    theSchedule().manualTime = Time::now();
}

ManualClock::~ManualClock()
{
    std::scoped_lock lock(theSchedule().mutex);
    theSchedule().manualTime.reset();
}

void ManualClock::advance(double seconds)
{
    Schedule& schedule = theSchedule();
    const double end = Timer::now() + seconds;
    do {
        std::scoped_lock lock(schedule.mutex);
        const auto next = schedule.earliest();
        const double stop = next == schedule.entries.end() ? end : std::min(next->second.due, end);
        // From 0, with interval 1, advancing 2.5 stops at 1, 2 and 2.5. The maximum keeps an
        // overdue timer from turning the clock back.
        schedule.manualTime = std::max(*schedule.manualTime, stop);
    } while (Timer::fireDueTimers());
}

} // namespace Yx
