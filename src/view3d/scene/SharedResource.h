#pragma once

#include "base/Locks.h"
#include "base/SmartPtr.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// A place for one counted object that any thread may be the first to need.
template <class T>
class SharedResource {
public:
    /// Null until it has been set or made.
    SmartPtr<T> get() const
    {
        const std::scoped_lock lock(m_lock);
        return m_object;
    }

    void set(SmartPtr<T> object)
    {
        const std::scoped_lock lock(m_lock);
        std::swap(m_object, object);
    }

    /// `build` runs without a lock, so it may take any. Of two threads that build at once, both get the first's result.
    SmartPtr<T> getOrMake(const auto& build)
    {
        if (auto object = get())
            return object;
        const SmartPtr<T> built = build();
        const std::scoped_lock lock(m_lock);
        if (!m_object)
            m_object = built;
        return m_object;
    }

private:
    mutable SpinLock m_lock;
    SmartPtr<T> m_object;
};

} // namespace Yx3d
