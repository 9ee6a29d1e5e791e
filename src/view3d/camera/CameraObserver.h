#pragma once

#include "base/Mat4d.h"
#include "model/Observer.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Root;
class Camera;

/// Follows a view's camera and its camera mode. The hooks run on whichever thread made the change.
class CameraObserver : public Yx::Observer {
    KW_CLASS(CameraObserver, Yx::Observer)
public:
    /// Null is ignored.
    void attachToCamera(Camera* camera);
    void detachFromCamera(Camera* camera);
    void attachToSceneRoot(_3Root* root);
    void detachFromSceneRoot(_3Root* root);

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

protected:
    virtual Yx::ExecReturn onCameraTrafoChanged(Camera*, const Mat4f& /*viewMatrix*/) { return Yx::ExecReturn::Done; }
    /// Called under the model lock.
    virtual Yx::ExecReturn onCameraModeChanged(_3Root*, int /*mode*/) { return Yx::ExecReturn::Done; }
};

} // namespace Yx3d
