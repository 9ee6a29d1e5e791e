// The view's two scene roots, their cameras, and those who follow them.

#include "model/Functors.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/CameraObservers.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "view3d/viewer/RenderThread.h"

namespace Yx3d {
namespace {

// The camera stays locked while it is duplicated, so the copy cannot mix old and new values.
// Without a camera the result is null.
SmartPtr<Camera> copyOf(Camera* camera)
{
    const AllocCamera lock(camera);
    return camera ? dynamicCast<Camera>(camera->duplicate(CreateType::New)) : nullptr;
}

void detach(Guarded<SmartPtr<_3Root>>& scene)
{
    // The local reference keeps the root alive through both calls and until the member has been
    // cleared.
    if (const SmartPtr<_3Root> root = scene) {
        root->setViewer(nullptr);
        root->remove();
        scene = nullptr;
    }
}

} // namespace

_3Root* OglViewer::getSceneRoot() const
{
    return m_sceneRoot.load();
}

SmartPtr<Camera> OglViewer::getSceneCamera() const
{
    const SmartPtr<_3Root> root = m_sceneRoot;
    return root ? root->getCamera() : nullptr;
}

SmartPtr<iRenderCamera> OglViewer::getSceneRenderCamera() const
{
    return getSceneCamera();
}

void OglViewer::setSceneRoot(_3Root* root)
{
    // Setting the same root again does nothing, not even a redraw.
    if (root == getSceneRoot())
        return;
    if (getSceneRoot()) {
        // The camera's symbol, at least, has copies in other views.
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        // Both followers must let go before `detach`, which empties the member they are given
        // here.
        if (const auto loads = m_pointLoadContext.load())
            loads->detachFromSceneRoot(getSceneRoot());
        m_cameraObservers->detachFromSceneRoot(getSceneRoot());
        detach(m_sceneRoot);
    }
    if (root) {
        // A change of root takes two locks in turn, and between them the view has no scene root. A
        // null root leaves it that way.
        const AllocScene lock(this, AllocScene::getReadContext());
        m_sceneRoot = root;
        root->setViewer(this);
        root->requestUpdateEnvironment(false);
        if (const auto navigation = m_navigationCtrl.load())
            navigation->setSceneRoot(root);
        if (const auto loads = m_pointLoadContext.load())
            loads->attachToSceneRoot(root);
        m_cameraObservers->attachToSceneRoot(root);
    }
    // Both locks have ended with their blocks. That matters because `update` can lead through
    // `followMainCamera` to a write lock of its own.
    update(true);
}

void OglViewer::detachScenes()
{
    detach(m_sceneRoot);
    detach(m_secondarySceneRoot);
}

_3Root* OglViewer::getSecondarySceneRoot() const
{
    return m_secondarySceneRoot.load();
}

bool OglViewer::createSecondaryScene()
{
    // An existing secondary scene is kept, and false tells the caller that nothing was created.
    if (getSecondarySceneRoot())
        return false;
    const SmartPtr<_3Root> root = new _3Root;
    root->makeSecondarySceneRoot();
    root->init(CreateType::New, nullptr);
    root->setViewer(this);
    const auto camera = copyOf(getSceneCamera());

    // New frames are blocked first, then the current one is cut short and waited for. The scene
    // lock has to follow the wait, because `waitForRenderSleep` can throw when the calling thread
    // already holds it.
    const BlockRender block(this, true);
    abortRender();
    waitForRenderSleep();
    const AllocScene lock(nullptr, AllocScene::getReadContext());
    m_secondarySceneRoot = root;
    root->setCamera(camera, false, true);
    return true;
}

void OglViewer::releaseSecondaryScene()
{
    if (getSecondarySceneRoot()) {
        const AllocScene lock(this, AllocScene::getWriteContext(), true);
        detach(m_secondarySceneRoot);
    }
}

/// Before an update: gives the secondary scene a new copy of the main camera, if that has changed.
void OglViewer::followMainCamera(bool force)
{
    // An update that would not draw does not pay for a copy of the camera.
    if (!getSecondarySceneRoot() || !m_renderThread->wouldDraw(force))
        return;
    if (const auto camera = getSceneCamera(); !camera || !camera->isDirty())
        return;

    // Copying takes a write lock on the scenes, so it is done here only if the model lock is not
    // held and no viewers are locked. Otherwise it is left to the model thread.
    if (!Yx::holdsModelLock() && !AllocScene::areViewersLocked()) {
        updateSecondarySceneCamera();
    } else if (!m_secondaryCameraQueued.exchange(true)) {
        // The captured pointer keeps the view alive until the task runs. Ten updates before that
        // queue one task, not ten. The flag is cleared before the copy, so a change that comes
        // during it can queue the next. The last call goes straight to the render thread, since
        // `update` of the view would pass through `followMainCamera` again.
        Yx::postToModelThread([self = SmartPtr(this)] {
            self->m_secondaryCameraQueued = false;
            self->updateSecondarySceneCamera();
            self->m_renderThread->update(true);
        });
    }
}

void OglViewer::updateSecondarySceneCamera()
{
    // The main camera counts as changed until a frame has loaded it, so releasing the lock would lead here again.
    const BlockRender block(this, false);
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    // Camera and secondary root are fetched under the lock, as either may have gone since the task
    // was queued.
    const auto camera = getSceneCamera();
    if (_3Root* secondary = getSecondarySceneRoot(); secondary && camera)
        secondary->setCamera(copyOf(camera), false, false);
}

NavigationCtrl* OglViewer::getNavigationCtrl() const
{
    return m_navigationCtrl.load();
}

void OglViewer::setNavigationCtrl(NavigationCtrl* controller)
{
    // Stored first; a controller then starts with the present root and gets later ones from
    // `setSceneRoot`.
    m_navigationCtrl = controller;
    if (controller)
        controller->setSceneRoot(getSceneRoot());
}

void OglViewer::addCameraObserver(CameraObserver* observer)
{
    m_cameraObservers->add(observer, m_sceneRoot.load());
}

void OglViewer::rmCameraObserver(CameraObserver* observer)
{
    m_cameraObservers->remove(observer, m_sceneRoot.load());
}

// Point loader and observers are told separately, and the loader's context may be absent.
void OglViewer::attachToCamera(Camera* camera)
{
    if (const auto loads = m_pointLoadContext.load())
        loads->attachToCamera(camera);
    m_cameraObservers->attachToCamera(camera);
}

void OglViewer::detachFromCamera(Camera* camera)
{
    if (const auto loads = m_pointLoadContext.load())
        loads->detachFromCamera(camera);
    m_cameraObservers->detachFromCamera(camera);
}

} // namespace Yx3d
