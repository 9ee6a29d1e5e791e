#pragma once

#include "base/BaseNode.h"
#include "view3d/Yx3d.h"

#include <array>

namespace Yx3d {

class Camera;
class CameraView;

/// Turns the camera changes of a scope into a flight. The destructor puts the camera back to where the constructor
/// found it and eases it to where the scope left it, and returns when it has arrived or was stopped. Any thread that
/// holds no lock.
class CameraAnimation {
public:
    static constexpr float DURATION_MEDIUM = 2.0f;

    /// An interruptible flight stops when somebody else moves the camera, and keeps the user interface running.
    /// Every flight stops when a newer one starts.
    CameraAnimation(SmartPtr<CameraView> viewer, bool interruptible);
    CameraAnimation(const CameraAnimation&) = delete;
    ~CameraAnimation() noexcept(false);

    /// In seconds; 0 is a jump.
    float getDuration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    float getFPS() const { return m_fps; }
    void setFPS(float stepsPerSecond) { m_fps = stepsPerSecond; }

    static bool isRunningAnimation();
    /// Stops every flight after its current step.
    static void stopAll();

private:
    enum Parameter { X, Y, Z, Heading, Tilt, Roll, Near, Far, FieldOfView, Range, NumParameters };
    using Parameters = std::array<float, NumParameters>;

    SmartPtr<Camera> currentCamera() const;
    Parameters getCameraParams() const;
    void setCameraParams(const Parameters& parameters);
    Parameters computeAnimationStep(const Parameters& endParams) const;
    void doAnimation();

    SmartPtr<CameraView> m_viewer;
    SmartPtr<Camera> m_camera;
    bool m_interruptible;
    float m_fps = 30;
    float m_duration = 0.6f;
    Parameters m_startParams;
};

} // namespace Yx3d
