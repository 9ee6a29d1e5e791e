#pragma once

#include "base/Guarded.h"
#include "model/Observer.h"
#include "points/PointLoadContext.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Root;
class Camera;
class OglViewer;
class OglViewerPointLoadContextCameraObserver;

/// What the point loader knows of a view: its databases and its camera. Wakes the view for new points. Any thread.
class OglViewerPointLoadContext : public Yx::ViewerPointLoadContext {
    KW_CLASS(OglViewerPointLoadContext, Yx::ViewerPointLoadContext)
public:
    /// Registers with the loader. The view must stay until `unregister` has returned.
    OglViewerPointLoadContext(Yx::PointLoadHandler* handler, OglViewer* viewer);
    ~OglViewerPointLoadContext() override;

    /// From now on neither the loader nor a camera calls this context.
    void unregister();
    OglViewer* getViewer() const { return m_viewer; }

    /// Until the first of these, every database counts as relevant.
    void setRelevantDataBases(DataBases dataBases);
    void clearRelevantDataBases();
    DataBases getRelevantDataBases() override;
    bool isDataBaseRelevant(SmartPtr<Yx::ScanPointOctDataBase> dataBase) const override;
    int runLoadPreferenceVisitor(Yx::PointLoadPreferenceVisitor* visitor, Yx::PointLoadAdvice* advice) override;

    void triggerLoadCycle();
    void adjustViewerCacheSize(int64_t bytes) { m_viewerCacheSize += bytes; }

    /// Null is ignored.
    void attachToCamera(Camera* camera);
    void detachFromCamera(Camera* camera);
    void attachToSceneRoot(_3Root* root);
    void detachFromSceneRoot(_3Root* root);

    Yx::ExecReturn onCameraTrafoChanged(Camera* camera, const Mat4f& viewMatrix);
    Yx::ExecReturn onCameraModeChanged();
    Yx::PointLoadCameraState getCurrentCameraState() const override { return m_cameraState; }

protected:
    void updateView() override;

private:
    OglViewer* const m_viewer;
    const SmartPtr<OglViewerPointLoadContextCameraObserver> m_cameraObserver;
    Guarded<Yx::PointLoadCameraState> m_cameraState;

    mutable std::mutex m_dataBaseLock;
    DataBases m_relevantDataBases;
    bool m_relevantDataBasesGiven = false;
};

} // namespace Yx3d
