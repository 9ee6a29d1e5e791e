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
