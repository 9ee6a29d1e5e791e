/*
 * Keeps the list of a view's camera observers and passes attach and detach calls on to them. The
 * view's own observer is in that list from the start and sets a flag when the matrix moves, which
 * takeCameraMoved reads and clears. The mutex guards only the list; observers are called after it
 * is released.
 */
#include "view3d/viewer/CameraObservers.h"

#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraObserver.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {

/// Notices that the view matrix has changed by more than rounding would explain.
class OglViewerCameraObserver : public CameraObserver {
public:
    // Reads and clears in one atomic step, so a change that arrives in between is not lost.
    bool takeChanged() { return m_changed.exchange(false); }

protected:
    Yx::ExecReturn onCameraTrafoChanged(Camera* camera, const Mat4f& viewMatrix) override
    {
        constexpr float Tolerance = 0.5e-5f;
        const Mat4f last = m_lastMatrix;
        // Stored while picking too, so each call compares with the matrix of the call before it.
        m_lastMatrix = viewMatrix;
        const auto isClose = [](float a, float b) { return std::abs(a - b) < Tolerance; };
        if (!camera->isPicking() && !std::equal(last.data(), last.data() + 16, viewMatrix.data(), isClose))
            m_changed = true;
        return Yx::ExecReturn::Done;
    }

private:
    Guarded<Mat4f> m_lastMatrix;
    std::atomic<bool> m_changed = false;
};

// m_motion is declared before m_observers and so is ready when the list copies it.
OglViewer::CameraObservers::CameraObservers() : m_motion(make<OglViewerCameraObserver>()), m_observers{m_motion} {}

OglViewer::CameraObservers::~CameraObservers() = default;

void OglViewer::CameraObservers::add(CameraObserver* observer, _3Root* root)
{
    {
        const std::scoped_lock lock(m_mutex);
        // An observer already listed returns here, before it could be attached a second time.
        if (!observer || std::ranges::count(m_observers, observer, &SmartPtr<CameraObserver>::get) > 0)
            return;
        m_observers.emplace_back(observer);
    }
    if (root) {
        observer->attachToSceneRoot(root);
        observer->attachToCamera(root->getCamera());
    }
}

void OglViewer::CameraObservers::remove(CameraObserver* observer, _3Root* root)
{
    // The list may hold the last reference, and the observer is still needed for detaching after
    // it is erased.
    const SmartPtr<CameraObserver> keepAlive = observer;
    {
        const std::scoped_lock lock(m_mutex);
        if (std::erase(m_observers, keepAlive) == 0)
            return;
    }
    if (root) {
        observer->detachFromSceneRoot(root);
        observer->detachFromCamera(root->getCamera());
    }
}

std::vector<SmartPtr<CameraObserver>> OglViewer::CameraObservers::snapshot() const
{
    // The copy keeps the observers alive during the calls and lets them add or remove observers
    // without locking this mutex twice. One removed meanwhile may still get the call.
    const std::scoped_lock lock(m_mutex);
    return m_observers;
}

void OglViewer::CameraObservers::attachToCamera(Camera* camera) const
{
    for (const auto& observer : snapshot())
        observer->attachToCamera(camera);
}

void OglViewer::CameraObservers::detachFromCamera(Camera* camera) const
{
    for (const auto& observer : snapshot())
        observer->detachFromCamera(camera);
}

void OglViewer::CameraObservers::attachToSceneRoot(_3Root* root) const
{
    for (const auto& observer : snapshot())
        observer->attachToSceneRoot(root);
}

void OglViewer::CameraObservers::detachFromSceneRoot(_3Root* root) const
{
    for (const auto& observer : snapshot())
        observer->detachFromSceneRoot(root);
}

bool OglViewer::CameraObservers::takeCameraMoved()
{
    return m_motion->takeChanged();
}

} // namespace Yx3d
