#pragma once

#include "base/Locks.h"

#include <utility>

namespace Kw_1_1 {

/// Like std::atomic, for a small value that cannot be one: a vector, a SmartPtr. It is read and written whole.
template <class T>
class Guarded {
public:
    Guarded() = default;
    Guarded(T value) : m_value(std::move(value)) {}

    T load() const
    {
        const std::scoped_lock lock(m_lock);
        return m_value;
    }
    operator T() const { return load(); }

    /// The old value is destroyed outside the lock.
    void operator=(T value)
    {
        const std::scoped_lock lock(m_lock);
        std::swap(m_value, value);
    }

    /// For a pointer that is made on first use: returns the one that is stored afterwards.
    T setIfEmpty(const T& value)
    {
        const std::scoped_lock lock(m_lock);
        if (!m_value)
            m_value = value;
        return m_value;
    }

private:
    mutable SpinLock m_lock;
    T m_value{};
};

} // namespace Kw_1_1
