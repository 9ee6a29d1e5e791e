#pragma once

#include "base/Namespaces.h"

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Yx {

/// A flag that threads wait for, alone or among others. It may be destroyed as soon as the last wait has returned.
class Event {
public:
    enum class Reset {
        Auto,   ///< Cleared by the one wait that it ends.
        Manual, ///< Stays set until `reset`.
    };
    /// Empty for no limit.
    using Timeout = std::optional<std::chrono::milliseconds>;
    static constexpr Timeout Forever = std::nullopt;

    explicit Event(Reset reset = Reset::Auto) : m_reset(reset) {}
    Event(const Event&) = delete;

    void set();
    void reset();
    /// Does not clear the event.
    bool isSet() const;

    /// False when the time ran out.
    bool wait(Timeout timeout = Forever) { return waitAny({this}, timeout).has_value(); }
    /// The index of the first event in the list that is set, which alone is consumed; empty when the time ran out.
    static std::optional<size_t> waitAny(std::initializer_list<Event*> events, Timeout timeout = Forever);

private:
    bool consume();

    const Reset m_reset;
    bool m_set = false;
    std::vector<std::condition_variable*> m_waiters;
};

} // namespace Yx
