/*
 * Subscribes to a camera's transform and a scene root's camera mode, and sorts the notifications
 * into two hooks. An observer follows a new camera or root once it is attached to it, and the old
 * one until it is detached.
 */
#include "view3d/camera/CameraObserver.h"

#include "model/AllocMain.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {

void CameraObserver::attachToCamera(Camera* camera)
{
    if (camera)
        camera->attr(Camera::CameraTransform).addObserver(this);
}

void CameraObserver::detachFromCamera(Camera* camera)
{
    if (camera)
        camera->attr(Camera::CameraTransform).rmObserver(this);
}

void CameraObserver::attachToSceneRoot(_3Root* root)
{
    if (root)
        root->attr(_3Root::CameraMode).addObserver(this, Yx::Priority::Early);
}

void CameraObserver::detachFromSceneRoot(_3Root* root)
{
    if (root)
        root->attr(_3Root::CameraMode).rmObserver(this);
}

Yx::ExecReturn CameraObserver::changedNotify(const Yx::Notification& change)
{
    // Both the sender's type and the token must match, since a subclass may observe other
    // attributes too. Whatever fits neither case goes to the base class.
    if (auto* camera = dynamicCast<Camera>(change.container); camera && change.token == Camera::CameraTransform)
        return onCameraTrafoChanged(camera, change.sentValue<Mat4f>());
    if (auto* root = dynamicCast<_3Root>(change.container); root && change.token == _3Root::CameraMode) {
        const Yx::AllocMain lock;
        return onCameraModeChanged(root, change.sentValue<int>());
    }
    return Base::changedNotify(change);
}

} // namespace Yx3d
