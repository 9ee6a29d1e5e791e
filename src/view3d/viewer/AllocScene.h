#pragma once

#include "model/AllocMain.h"
#include "view3d/Yx3d.h"

#include <optional>
#include <vector>

namespace Yx3d {

class OglViewer;

/// Holds the scene lock of one view, or of all, for a scope. A write lock then takes the model lock too, and its
/// release redraws the view. Asking in an order that could deadlock throws a Yx::LockingException.
class AllocScene {
public:
    enum class AccessMode { Read = 0, Write = 1 };

    struct LockContext {
        AccessMode mode;
        bool waitForRenderSleep;
        bool lockAllViews; ///< When no view is given.
    };

    static constexpr LockContext readContext{AccessMode::Read, false, true};
    static constexpr LockContext writeContext{AccessMode::Write, false, true};
    static constexpr LockContext readWaitContext{AccessMode::Read, true, true};
    static constexpr LockContext writeWaitContext{AccessMode::Write, true, true};

    /// A null view means all views.
    AllocScene(OglViewer* view, const LockContext& context, bool secondaryUpdateOnRelease = false);
    AllocScene(const AllocScene&) = delete;
    ~AllocScene();

    static bool areViewersLocked();
    static bool isViewerLockedByCallingThread(const OglViewer* view);
    static bool isOnlyAllocedThread(OglViewer* view);

private:
    std::vector<SmartPtr<OglViewer>> m_views;
    std::optional<Yx::AllocMain> m_modelLock;
};

/// Keeps a view, or all views, from starting a frame. Updates wait until the last block is gone.
class BlockRender {
public:
    BlockRender(OglViewer* view, bool updateOnRelease);
    BlockRender(const BlockRender&) = delete;
    ~BlockRender();

private:
    SmartPtr<OglViewer> m_view;
    bool m_updateOnRelease;
};

} // namespace Yx3d
