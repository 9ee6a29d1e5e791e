/*
 * Eases a camera, inside the destructor, from where it stood at construction to where the scope
 * has left it. Both ends are snapshots of the same parameters, and each step places the camera at
 * the end minus an eased share of their difference. The clock sets that share, so slow drawing
 * means fewer steps, not a longer flight. Each flight takes a number from animationsCounter and
 * gives up once the counter has moved on.
 */
#include "view3d/camera/CameraAnimation.h"

#include "base/OnScopeExit.h"
#include "base/Time.h"
#include "model/AppInterface.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraView.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {
namespace {

std::atomic<unsigned> animationsCounter = 0;
std::atomic<unsigned> runningAnimationsCounter = 0;

/// From 0 to 1, nearly flat at both ends.
float ease(float x)
{
    // At x = 1 this is 0.5 + 0.7475 - 0.2475 = 1, and at 0 it is 0. The slope is 1.495 in the
    // middle and 0.01 at the ends.
    const float centred = x - 0.5f;
    return 0.5f + 1.495f * centred - 1.98f * centred * centred * centred;
}

} // namespace

// The initialisers build on each other: currentCamera reads m_viewer and getCameraParams reads
// m_camera, so the members must stay declared in this order.
CameraAnimation::CameraAnimation(SmartPtr<CameraView> viewer, bool interruptible)
    : m_viewer(std::move(viewer)), m_camera(currentCamera()), m_interruptible(interruptible),
      m_startParams(getCameraParams())
{}

CameraAnimation::~CameraAnimation() noexcept(false)
{
    // When an exception is leaving the scope there is no flight, and the camera stays where the
    // scope had put it.
    if (!m_viewer || std::uncaught_exceptions() > 0)
        return;
    ++runningAnimationsCounter;
    const Yx::OnScopeExit done([] { --runningAnimationsCounter; });
    // The scope may have given the view another camera.
    m_camera = currentCamera();
    doAnimation();
}

bool CameraAnimation::isRunningAnimation()
{
    return runningAnimationsCounter > 0;
}

void CameraAnimation::stopAll()
{
    ++animationsCounter;
}

SmartPtr<Camera> CameraAnimation::currentCamera() const
{
    const SmartPtr<_3Root> root = m_viewer ? m_viewer->getSceneRoot() : nullptr;
    return root ? root->getCamera() : nullptr;
}

CameraAnimation::Parameters CameraAnimation::getCameraParams() const
{
    if (!m_camera)
        return {};
    const AllocCamera lock(m_camera);
    const auto perspective = dynamicCast<PerspCamera>(m_camera);
    const Vec3f position = m_camera->getCamPos();
    return {position.x,
            position.y,
            position.z,
            m_camera->getRotZVal(),
            m_camera->getRotXVal(),
            m_camera->getRotViewVal(),
            m_camera->getZNear(),
            m_camera->getZFar(),
            perspective ? perspective->getFOVX() : 0,
            perspective ? 0 : m_camera->getWidth(0)};
}

void CameraAnimation::setCameraParams(const Parameters& parameters)
{
    const AllocCamera lock(m_camera);
    m_camera->setCamPos({parameters[X], parameters[Y], parameters[Z]});
    m_camera->setRotZVal(parameters[Heading]);
    m_camera->setRotXVal(parameters[Tilt]);
    m_camera->setRotViewVal(parameters[Roll]);
    m_camera->setZNear(parameters[Near]);
    m_camera->setZFar(parameters[Far]);
    if (const auto perspective = dynamicCast<PerspCamera>(m_camera))
        perspective->setFOVX(parameters[FieldOfView]);
    else
        m_camera->setWidth(parameters[Range], 0);
}

// A heading from 350 to 10 differs by -340, which becomes 20.
CameraAnimation::Parameters CameraAnimation::computeAnimationStep(const Parameters& endParams) const
{
    Parameters delta;
    std::ranges::transform(endParams, m_startParams, delta.begin(), std::minus());
    // Angles turn the short way round.
    for (const Parameter angle : {Heading, Tilt, Roll})
        delta[angle] = std::remainder(delta[angle], 360.0f);
    // The other kind of camera has no width to start from.
    for (const Parameter width : {FieldOfView, Range}) {
        // With no change in width, the whole flight shows the width of its end.
        if (m_startParams[width] == 0 || endParams[width] == 0)
            delta[width] = 0;
    }
    return delta;
}

void CameraAnimation::doAnimation()
{
    const unsigned animationId = ++animationsCounter;
    const Parameters endParams = getCameraParams();
    const Parameters delta = computeAnimationStep(endParams);
    const auto isStill = [](float change) { return std::abs(change) <= std::numeric_limits<float>::epsilon(); };
    // The defaults give 0.6 * 30 = 18, hence at most 17 eased steps before the final placement. A
    // rate of 0 gives no steps and returns below, before anything divides by it.
    long stepsLeft = std::lround(m_duration * m_fps);
    if (!m_camera || stepsLeft <= 0 || std::ranges::all_of(delta, isStill))
        return m_viewer->update(true);

    std::optional<CameraView::NoRefinement> noRefinement(std::in_place, m_viewer);
    const double startTime = Time::now();
    Parameters placed = endParams;
    while (--stepsLeft > 0) {
        const float remaining = 1 - float(Time::now() - startTime) / m_duration;
        if (remaining < 0)
            break;
        // The comparison is exact, so one changed parameter ends the flight and the camera stays
        // where the other party put it. The first pass compares with the end, where the scope left
        // the camera.
        if (m_interruptible && getCameraParams() != placed)
            return;
        std::ranges::transform(endParams, delta, placed.begin(),
                               [&](float to, float by) { return to - by * ease(remaining); });
        setCameraParams(placed);
        m_viewer->update(true);

        std::this_thread::sleep_for(std::chrono::milliseconds(std::lround(1000 / m_fps)));
        if (m_interruptible)
            Yx::YxProcessMessages();
        // Checked after the messages, since handling one may itself have started a newer flight or
        // called stopAll.
        if (animationId != animationsCounter)
            return;
    }
    // The loop stops short of the end, whether by time or by count, so the exact end is set here.
    setCameraParams(endParams);
    noRefinement.reset();
    m_viewer->update(true);
}

} // namespace Yx3d
