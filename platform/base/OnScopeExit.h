#pragma once

#include "base/Namespaces.h"

#include <utility>

namespace Yx {

/// Runs a callable when the scope is left, by whatever way.
template <class Callable>
class [[nodiscard]] OnScopeExit {
public:
    explicit OnScopeExit(Callable callable) : m_callable(std::move(callable)) {}
    OnScopeExit(const OnScopeExit&) = delete;
    /// The callable moves along, and only the new owner runs it.
    OnScopeExit(OnScopeExit&& other) noexcept
        : m_callable(std::move(other.m_callable)), m_armed(std::exchange(other.m_armed, false))
    {}
    ~OnScopeExit()
    {
        if (m_armed)
            m_callable();
    }

    void dismiss() { m_armed = false; }

private:
    Callable m_callable;
    bool m_armed = true;
};

} // namespace Yx
