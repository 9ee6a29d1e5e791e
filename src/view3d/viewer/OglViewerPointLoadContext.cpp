/*
 * Joins a view to the point loader in both directions. Changes of camera and scene reach an
 * observer object, which passes them to the context; there they become a camera state that is
 * stored and handed to the base class. In the other direction the loader asks which databases
 * matter and wakes the view. The observer holds a bare pointer back to the context, so
 * `unregister` has to cut that link before the context goes. The set of databases has its own
 * lock.
 */
#include "view3d/viewer/OglViewerPointLoadContext.h"

#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "points/PointLoadHandler.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraObserver.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

/// Passes the camera's changes on to a context that it does not own. One that comes during another is dropped.
class OglViewerPointLoadContextCameraObserver : public CameraObserver {
public:
    explicit OglViewerPointLoadContextCameraObserver(OglViewerPointLoadContext* owner) : m_owner(owner) {}

    // A notification that has not fetched its owner yet finds null from here on and returns Done.
    // One that already has it goes on with its own strong reference.
    void forgetOwner()
    {
        const std::scoped_lock lock(m_ownerLock);
        m_owner = nullptr;
    }

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override
    {
        // The exchange tests and sets in one step, so of two threads that arrive together one goes
        // on.
        if (m_busy.exchange(true))
            return Yx::ExecReturn::Done;
        // Set up after the test, so that a dropped call does not clear the flag of the one still
        // running.
        const Yx::OnScopeExit release([this] { m_busy = false; });
        return CameraObserver::changedNotify(change);
    }

private:
    // Reads the pointer and makes it a strong reference under one lock, so `forgetOwner` cannot
    // come in between. The owner is then called without the spin lock.
    SmartPtr<OglViewerPointLoadContext> retainOwner()
    {
        const std::scoped_lock lock(m_ownerLock);
        return SmartPtr<OglViewerPointLoadContext>::ifAlive(m_owner);
    }

    Yx::ExecReturn onCameraTrafoChanged(Camera* camera, const Mat4f& viewMatrix) override
    {
        const auto owner = retainOwner();
        return owner ? owner->onCameraTrafoChanged(camera, viewMatrix) : Yx::ExecReturn::Done;
    }

    Yx::ExecReturn onCameraModeChanged(_3Root*, int) override
    {
        const auto owner = retainOwner();
        return owner ? owner->onCameraModeChanged() : Yx::ExecReturn::Done;
    }

    SpinLock m_ownerLock;
    OglViewerPointLoadContext* m_owner;
    std::atomic<bool> m_busy = false;
};

OglViewerPointLoadContext::OglViewerPointLoadContext(Yx::PointLoadHandler* handler, OglViewer* viewer)
    : Base(handler), m_viewer(viewer), m_cameraObserver(make<OglViewerPointLoadContextCameraObserver>(this))
{
    // Comes last, because the loader may call the context from here on and needs its members
    // built.
    registerContext();
}

OglViewerPointLoadContext::~OglViewerPointLoadContext()
{
    unregister();
}

void OglViewerPointLoadContext::unregister()
{
    m_cameraObserver->forgetOwner();
    unregisterContext();
}

void OglViewerPointLoadContext::setRelevantDataBases(DataBases dataBases)
{
    const std::scoped_lock lock(m_dataBaseLock);
    // The former set leaves in the parameter, which is destroyed after the lock, so no database is
    // released under it.
    m_relevantDataBases.swap(dataBases);
    m_relevantDataBasesGiven = true;
}

void OglViewerPointLoadContext::clearRelevantDataBases()
{
    // Declared before the lock and so destroyed after it. The "given" flag stays set: after a
    // clear no database is relevant, unlike before the first set.
    DataBases released;
    const std::scoped_lock lock(m_dataBaseLock);
    m_relevantDataBases.swap(released);
}

OglViewerPointLoadContext::DataBases OglViewerPointLoadContext::getRelevantDataBases()
{
    const std::scoped_lock lock(m_dataBaseLock);
    return m_relevantDataBases;
}

bool OglViewerPointLoadContext::isDataBaseRelevant(SmartPtr<Yx::ScanPointOctDataBase> dataBase) const
{
    const std::scoped_lock lock(m_dataBaseLock);
    return !m_relevantDataBasesGiven || m_relevantDataBases.contains(dataBase);
}

int OglViewerPointLoadContext::runLoadPreferenceVisitor(Yx::PointLoadPreferenceVisitor* visitor,
                                                        Yx::PointLoadAdvice* advice)
{
    // Advice that names no database passes this filter.
    if (advice && advice->dataBase && !isDataBaseRelevant(advice->dataBase))
        return 0;
    if (m_viewer && m_viewer->getViewerRole() == Yx::ViewerRole::QuickView)
        return 0;
    return Base::runLoadPreferenceVisitor(visitor, advice);
}

void OglViewerPointLoadContext::triggerLoadCycle()
{
    if (Yx::PointLoadHandler* handler = getPointLoadHandler())
        handler->revalidate();
}

void OglViewerPointLoadContext::updateView()
{
    if (m_viewer)
        m_viewer->updateMoreDetails(true);
}

void OglViewerPointLoadContext::attachToCamera(Camera* camera)
{
    m_cameraObserver->attachToCamera(camera);
}

void OglViewerPointLoadContext::detachFromCamera(Camera* camera)
{
    m_cameraObserver->detachFromCamera(camera);
}

void OglViewerPointLoadContext::attachToSceneRoot(_3Root* root)
{
    m_cameraObserver->attachToSceneRoot(root);
}

void OglViewerPointLoadContext::detachFromSceneRoot(_3Root* root)
{
    m_cameraObserver->detachFromSceneRoot(root);
}

Yx::ExecReturn OglViewerPointLoadContext::onCameraTrafoChanged(Camera* camera, const Mat4f& viewMatrix)
{
    const auto root = SmartPtr<_3Root>::ifAlive(m_viewer ? camera->find3Root() : nullptr);
    if (!root) {
        log(LogLevel::Info, "CLOUD_EXPORT_DEBUG: OglViewerPointLoadContext::onCameraTrafoChanged, sceneRoot == NULL!");
        return Yx::ExecReturn::Done;
    }
    // The product is formed in double and narrowed to float just once, in the state below.
    const Mat4d<double> sceneTrafo =
        root->getDTrafoIn().value_or(Mat4d<double>()) * Mat4d<double>::translation(root->getParentTranslation());
    const Yx::PointLoadCameraState state{viewMatrix, camera->getViewFrustum(), Mat4f(sceneTrafo)};
    // Stored before it is passed on, since a later change of mode sends this same state again.
    m_cameraState = state;
    cameraStateChanged(state);
    return Yx::ExecReturn::Done;
}

Yx::ExecReturn OglViewerPointLoadContext::onCameraModeChanged()
{
    cameraStateChanged(m_cameraState);
    return Yx::ExecReturn::Done;
}

} // namespace Yx3d
