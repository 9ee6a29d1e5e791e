#pragma once

#include "model/AllocMain.h"
#include "view3d/Yx3d.h"

#include <optional>
#include <vector>

namespace Yx3d {

class OglViewer;

/// Holds the scene lock of one view, or of all, for a scope. A write lock then takes the model lock too.
/// Releasing a write lock starts the picture over; releasing a read lock goes on with it.
///
/// Scene locks come before the model lock, and several of them in the order of the views' addresses. A thread that
/// asks in another order waits half a second at most, and then gets a Yx::LockingException.
class AllocScene {
public:
    enum class AccessMode { Read = 0, Write = 1 };

    struct LockContext {
        AccessMode mode = AccessMode::Read;
        bool waitForRenderSleep = false; ///< Refused at once under the model lock or another view's lock.
        bool lockAllViews = true;        ///< When no view is given.
    };

    static constexpr LockContext getReadContext() { return {AccessMode::Read, false, true}; }
    static constexpr LockContext getWriteContext() { return {AccessMode::Write, false, true}; }
    static constexpr LockContext getReadWaitContext() { return {AccessMode::Read, true, true}; }
    static constexpr LockContext getWriteWaitContext() { return {AccessMode::Write, true, true}; }

    /// A null view means all views. With `secondaryUpdateOnRelease`, only the secondary scene is drawn again.
    AllocScene(OglViewer* view, const LockContext& context, bool secondaryUpdateOnRelease = false);
    AllocScene(const AllocScene&) = delete;
    ~AllocScene();

    /// The calling thread holds the lock of some view, be it as that view's render thread.
    static bool areViewersLocked();
    static bool isViewerLockedByCallingThread(const OglViewer* view);
    /// The calling thread holds that view's lock, or no lock that rules out waiting for it. If not, defer the work.
    static bool mayLock(const OglViewer* view);
    /// No other thread holds the lock of that view; for null, of any view.
    static bool isOnlyAllocedThread(OglViewer* view);
    static uint64_t getInstanceCount();

private:
    void doLockTarget(OglViewer& view, bool underModelLock, bool underOtherView);
    void requestRedraw(OglViewer& view) const;
    void releaseViews();

    const LockContext m_context;
    const bool m_allViews;
    const bool m_secondaryUpdateOnRelease;
    std::vector<SmartPtr<OglViewer>> m_views; ///< Those that are locked.
    std::optional<Yx::AllocMain> m_modelLock;
};

/// Holds a view's write lock for a change if the calling thread may take it. If it may not, the change goes ahead
/// without, and the end of the scope asks for the frame that the lock's release would have asked for.
class AllocSceneIfAllowed {
public:
    explicit AllocSceneIfAllowed(SmartPtr<OglViewer> view);
    AllocSceneIfAllowed(const AllocSceneIfAllowed&) = delete;
    ~AllocSceneIfAllowed();

private:
    const SmartPtr<OglViewer> m_view;
    std::optional<AllocScene> m_lock;
};

/// How a render thread holds its own view's lock: without checks, and without a redraw afterwards.
class AllocSceneRender {
public:
    explicit AllocSceneRender(OglViewer& view);
    AllocSceneRender(const AllocSceneRender&) = delete;
    ~AllocSceneRender();

private:
    OglViewer& m_view;
};

/// Keeps a view, or all views for null, from starting a frame. Updates stay pending meanwhile; with `updateOnRelease`
/// the last block to go carries them out.
class BlockRender {
public:
    BlockRender(OglViewer* view, bool updateOnRelease);
    BlockRender(const BlockRender&) = delete;
    ~BlockRender();

private:
    friend class ReleaseBlockRender;

    void block() const;
    /// True when no block is left.
    bool unblock() const;

    const SmartPtr<OglViewer> m_view;
    const bool m_updateOnRelease;
};

/// Lifts a block for a scope, without an update.
class ReleaseBlockRender {
public:
    explicit ReleaseBlockRender(const BlockRender& block) : m_block(block) { m_block.unblock(); }
    ReleaseBlockRender(const ReleaseBlockRender&) = delete;
    ~ReleaseBlockRender() { m_block.block(); }

private:
    const BlockRender& m_block;
};

/// Suspends a view's refinement frames. A copy does not add to the block, yet the first of the two to go ends it.
class BlockIdleDraw {
public:
    explicit BlockIdleDraw(OglViewer* view);
    BlockIdleDraw(const BlockIdleDraw&);
    BlockIdleDraw& operator=(const BlockIdleDraw&);
    ~BlockIdleDraw();

private:
    SmartPtr<OglViewer> m_view;
};

/// Keeps a view, or all views for null, from drawing for a scope: no frame starts, neither one that was asked for
/// already nor a refinement, so that a change made in several steps shows only as a whole. The end of the scope
/// draws what was asked for meanwhile. A frame under way at the start goes on to its end.
class HoldFrames {
public:
    explicit HoldFrames(OglViewer* view);
    HoldFrames(const HoldFrames&) = delete;

private:
    std::vector<BlockIdleDraw> m_noRefinement;
    const BlockRender m_noFrames;
};

} // namespace Yx3d
