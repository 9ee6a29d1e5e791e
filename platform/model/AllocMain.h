#pragma once

#include "base/BaseNode.h"

#include <list>

namespace Yx {

class ModelContext;

/// Holds a model's recursive lock for a scope. Scene locks are taken before it, never under it.
/// Without a model there is nothing to lock, and nothing happens.
class AllocMain {
public:
    /// Waits for the current model's lock.
    AllocMain();
    /// With `wait` false it only tries; see `isLocked`.
    AllocMain(bool wait, SmartPtr<ModelContext> context);
    AllocMain(const AllocMain&) = delete;
    ~AllocMain();

    void lock();
    /// Harmless when already released.
    void release();
    bool isLocked() const { return m_locked; }

    /// For code that has taken this lock itself, as change handlers do: its caller holds the model lock too, so
    /// releasing this one does not make it safe to ask for a scene lock.
    bool isHeldFurtherUp() const;

private:
    SmartPtr<ModelContext> m_context;
    bool m_locked = false;
};

/// For code that has taken no lock of its own: the calling thread holds the current model's lock.
bool holdsModelLock();

/// Gives the model lock up for a scope and takes it back afterwards.
class ReleaseAllocMain {
public:
    /// Gives up this one level. The caller's levels stay.
    explicit ReleaseAllocMain(AllocMain& lock);
    /// Gives up every level of the current model's lock, so that another thread can have it.
    ReleaseAllocMain();
    ReleaseAllocMain(const ReleaseAllocMain&) = delete;
    ~ReleaseAllocMain();

private:
    AllocMain* m_lock = nullptr;
    SmartPtr<ModelContext> m_context;
    int m_levels = 0;
};

/// Holds the locks of all models, oldest first.
class AllocMainAll {
public:
    AllocMainAll();

private:
    std::list<AllocMain> m_locks;
};

/// What the model layer knows about the calling thread.
struct ThreadLocalStorage {
    int sceneLocks = 0;    ///< Kept by the 3D library's scene lock.
    int allViewsLocks = 0; ///< Those of them that hold every view.

    static ThreadLocalStorage& the();
};

inline bool holdsSceneLock()
{
    return ThreadLocalStorage::the().sceneLocks > 0;
}

} // namespace Yx
