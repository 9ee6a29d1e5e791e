#pragma once

#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

class OglViewerCameraObserver;

/// Those who follow a view's camera, and the view's own watch on it. Any thread.
class OglViewer::CameraObservers {
public:
    CameraObservers();
    ~CameraObservers();

    /// Both do nothing when it is in the list already, or is not. `root` is the view's, and may be null.
    void add(CameraObserver* observer, _3Root* root);
    void remove(CameraObserver* observer, _3Root* root);

    void attachToCamera(Camera* camera) const;
    void detachFromCamera(Camera* camera) const;
    void attachToSceneRoot(_3Root* root) const;
    void detachFromSceneRoot(_3Root* root) const;

    /// Whether the camera has moved since the last call.
    bool takeCameraMoved();

private:
    std::vector<SmartPtr<CameraObserver>> snapshot() const;

    const SmartPtr<OglViewerCameraObserver> m_motion;
    mutable std::mutex m_mutex;
    std::vector<SmartPtr<CameraObserver>> m_observers;
};

} // namespace Yx3d
