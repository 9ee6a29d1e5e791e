#pragma once

#include "base/BaseNode.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace Yx {

class PointLoadContextBase;

/// A model's point loader. Its own thread loads the octree levels that visibility passes have asked for, makes room
/// for them within a budget, and wakes the views. Any thread may call anything.
class PointLoadHandler : public BaseNode {
    KW_CLASS(PointLoadHandler, BaseNode)
public:
    static constexpr size_t DefaultMemoryBudget = size_t(512) << 20;

    /// In bytes, for the loaded levels of all open octrees. The views' lists of samples come on top: they are about as
    /// large as the views, however many octrees they show, and counting them would only take levels away.
    struct MemoryBudget {
        size_t least = DefaultMemoryBudget; ///< What the levels may keep, however long ago a view used them.
        size_t most = DefaultMemoryBudget;  ///< What they may take while the views use them.

        bool operator==(const MemoryBudget&) const = default;
    };
    /// From `DefaultMemoryBudget` up to a share of the memory that the process may use (the machine's, or its control
    /// group's limit where that is smaller), so that a view that needs more than the least keeps what it has been
    /// through instead of loading it again at every turn. The control groups' files are looked up below `systemRoot`.
    static MemoryBudget defaultMemoryBudget(const std::filesystem::path& systemRoot = "/");

    PointLoadHandler();
    ~PointLoadHandler() override;

    /// Starts a cycle for the databases that the enabled contexts want.
    void revalidate();
    /// Starts a cycle for every open database, so it also serves passes that belong to no context.
    void triggerLoadCycle();

    void setMemoryBudget(MemoryBudget budget);
    /// One that never grows.
    void setMemoryBudget(size_t bytes) { setMemoryBudget({bytes, bytes}); }
    MemoryBudget getMemoryBudget() const;

    /// How the host shows the loading. With OverlayOnly a view that rests keeps its picture, and tools redraw only
    /// what they lay over it.
    enum DisplayMode : int { Progressive = 0, OverlayOnly = 5 };
    int getDisplayMode() const { return m_displayMode; }
    void setDisplayMode(int mode) { m_displayMode = mode; }

    /// No cycle runs or is due, and no view is waiting for points that it could get.
    bool isLoadingDone() const;
    /// Until no cycle runs or is due; then another pass finds what the last one asked for. False after `timeout`.
    bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::minutes(1)) const;

private:
    friend class PointLoadContextBase;
    friend class ViewerPointLoadContext;
    friend class PausePointLoading;
    friend class BlockPointLoadingRenderUpdates;
    friend class PointLoadDoneHandler;

    struct Customer;

    void addContext(PointLoadContextBase* context);
    void removeContext(PointLoadContextBase* context);
    void cameraMoved();
    void pause();
    void resume();

    void run();
    /// True when the loading is done.
    bool runCycle(bool serveAll);
    void setLoading(bool loading);
    std::vector<Customer> askContexts();
    bool answerContexts(const std::vector<Customer>& customers);
    bool isIdle() const { return !m_cycleDue && !m_cycleRunning; }

    std::atomic<size_t> m_leastBudget, m_mostBudget;
    std::atomic<int> m_displayMode = Progressive;
    std::atomic<uint64_t> m_cameraTick = 0;
    std::atomic<int> m_updateBlocks = 0;
    std::atomic<bool> m_interrupt = false; ///< Paused or stopping: the running cycle ends after its current load.

    std::recursive_mutex m_contextLock; ///< Held while contexts are called.
    std::vector<PointLoadContextBase*> m_contexts;

    mutable std::mutex m_stateLock;
    mutable std::condition_variable m_stateChanged;
    bool m_cycleDue = false;
    bool m_serveAll = false;
    bool m_cycleRunning = false;
    bool m_loading = false; ///< The part of a cycle that calls no context, and so can be waited for under any lock.
    bool m_done = true;
    bool m_stopping = false;
    int m_pauses = 0;
    uint64_t m_timesDone = 0;

    std::thread m_thread;
};

/// While it lives, nothing is loaded or evicted. Making one waits for the load at hand. The handler may be null.
class PausePointLoading {
public:
    explicit PausePointLoading(PointLoadHandler* handler);
    PausePointLoading(const PausePointLoading&) = delete;
    ~PausePointLoading();

private:
    const SmartPtr<PointLoadHandler> m_handler;
};

/// While it lives, loading goes on but wakes no view. The handler may be null.
class BlockPointLoadingRenderUpdates {
public:
    explicit BlockPointLoadingRenderUpdates(PointLoadHandler* handler);
    BlockPointLoadingRenderUpdates(const BlockPointLoadingRenderUpdates&) = delete;
    ~BlockPointLoadingRenderUpdates();

private:
    const SmartPtr<PointLoadHandler> m_handler;
};

/// Notices the loader finishing, from the moment it is made.
class PointLoadDoneHandler {
public:
    explicit PointLoadDoneHandler(PointLoadHandler* handler);

    /// Waits until the loader has become done and has stayed so for `quietMs`, which gives a view time to ask for
    /// more. False after `timeoutMs`.
    bool waitForNextChangeToLoadingDone(unsigned long timeoutMs, unsigned long quietMs);

private:
    const SmartPtr<PointLoadHandler> m_handler;
    uint64_t m_timesDone;
};

} // namespace Yx
