#pragma once

#include "base/BaseNode.h"
#include "base/Mat4d.h"
#include "geometry/ViewFrustum.h"
#include "points/ScanPointOctDataBase.h"

#include <mutex>
#include <set>

namespace Yx {

class PointLoadHandler;

/// A view's camera, as the loader is told about it.
struct PointLoadCameraState {
    Mat4d<float> viewMatrix;
    ViewFrustum frustum;
    Mat4d<float> sceneTrafo;
};

/// The loader's question to a context: shall this database's requests be served for you?
struct PointLoadAdvice {
    SmartPtr<ScanPointOctDataBase> dataBase;
    bool wanted = false;
};

/// Decides what a context has loaded. This one wants every database that can be loaded in parts.
class PointLoadBehaviorBase : public BaseNode {
    KW_CLASS(PointLoadBehaviorBase, BaseNode)
public:
    virtual void advise(PointLoadAdvice& advice) const;
};

/// For 3D views, which must find a coarse picture in every direction when they turn. A chunked octree never gives up
/// its preview levels, so that takes no loading of its own.
class SpherePreviewLoadBehavior : public PointLoadBehaviorBase {
    KW_CLASS(SpherePreviewLoadBehavior, PointLoadBehaviorBase)
};

/// Gathers what a context's behaviour wants.
struct PointLoadPreferenceVisitor {
    std::set<SmartPtr<ScanPointOctDataBase>> wanted;

    void visit(const PointLoadBehaviorBase& behavior, PointLoadAdvice& advice);
};

/// One customer of the point loader. Any thread may call anything. The loader's thread calls the virtual functions,
/// holding only the lock that `unregisterContext` waits for.
///
/// A frame ends its passes with `setPC2RefinementRequested`. If they asked for more, the load counter stays above 0
/// until the loader has served them and calls `updateView`; so the view sleeps instead of drawing the same again.
class PointLoadContextBase : public BaseNode {
    KW_CLASS(PointLoadContextBase, BaseNode)
public:
    using DataBases = std::set<SmartPtr<ScanPointOctDataBase>>;

    explicit PointLoadContextBase(PointLoadHandler* handler);
    ~PointLoadContextBase() override;

    PointLoadHandler* getPointLoadHandler() const { return m_handler; }

    /// For the most derived constructor, once the object is complete.
    void registerContext();
    /// Before the last reference goes. When it returns, the loader is not in this context and never will be again.
    void unregisterContext();

    virtual void setContextEnabled(bool enabled);
    virtual bool isContextEnabled() const { return m_enabled; }
    virtual void setLoadBehavior(PointLoadBehaviorBase* behavior);

    virtual bool isDataBaseRelevant(SmartPtr<ScanPointOctDataBase> dataBase) const;
    /// The databases whose requests the loader looks at for this context.
    virtual DataBases getRelevantDataBases() = 0;
    /// Returns 0.
    virtual int runLoadPreferenceVisitor(PointLoadPreferenceVisitor* visitor, PointLoadAdvice* advice);

    /// Whether the latest passes asked for finer levels. True wakes the loader.
    void setPC2RefinementRequested(bool requested);
    /// The latest passes asked for finer levels, and the loader has not found that it cannot give any.
    virtual bool havePC2LoadRequests() const { return m_refinementRequested && !m_stalled && m_enabled; }
    /// The latest passes asked for finer levels, whether or not the loader can give them.
    bool isPC2RefinementRequested() const { return m_refinementRequested; }
    /// Above 0 while another frame would show nothing new.
    int getLoadCounter() const { return m_unanswered + m_stalled; }
    /// Grows whenever the loader finds no room for a level that it had not refused before. A pass from before then
    /// lacks the nodes that asked for it.
    uint64_t getRefusalCount() const { return m_refusals; }

    /// Bytes that the view spends on points of its own. They come on top of the loader's budget.
    virtual uint64_t getViewerCacheSize() const { return uint64_t(std::max<int64_t>(0, m_viewerCacheSize)); }

protected:
    /// New points are there. Must not wait for a thread that might be unregistering a context.
    virtual void updateView() = 0;

    std::atomic<int64_t> m_viewerCacheSize = 0;

private:
    friend class PointLoadHandler;

    /// Makes the requests that could not be served count as new ones. False when there were none.
    bool endStall();

    const SmartPtr<PointLoadHandler> m_handler;
    std::atomic<bool> m_enabled = true;
    std::atomic<bool> m_refinementRequested = false;
    std::atomic<int> m_unanswered = 0;   ///< Frames that asked for more, and that no load cycle has answered yet.
    std::atomic<bool> m_stalled = false; ///< The latest cycle could serve none of its requests.
    std::atomic<uint64_t> m_refusals = 0;
    std::atomic<uint64_t> m_timesLetGo = 0; ///< Views' holds that had ended by the latest frame's end.

    mutable std::mutex m_behaviorLock;
    SmartPtr<PointLoadBehaviorBase> m_behavior;
};

/// The context of something with a camera.
class ViewerPointLoadContext : public PointLoadContextBase {
    KW_CLASS(ViewerPointLoadContext, PointLoadContextBase)
public:
    using PointLoadContextBase::PointLoadContextBase;

    /// What was loaded for the earlier camera may now make room.
    void cameraStateChanged(const PointLoadCameraState& state);

protected:
    virtual PointLoadCameraState getCurrentCameraState() const = 0;
};

} // namespace Yx
