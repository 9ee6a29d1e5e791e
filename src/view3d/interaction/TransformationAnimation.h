#pragma once

#include "base/Mat4d.h"
#include "base/SmartPtr.h"
#include "view3d/Yx3d.h"

#include <optional>

namespace Yx3d {

class _3Object;
class OglViewer;

/// Moves an object smoothly from one transformation to another: the centre along a line, the scale factors and one
/// turn about a fixed axis, eased in and out, one write a frame. It plays as it is destroyed, on that thread, and
/// leaves the object at the end; without both transformations it plays nothing. Each frame takes the scene lock of
/// all views, so the destroying thread must not hold the model lock.
class TransformationAnimation {
public:
    TransformationAnimation(SmartPtr<OglViewer> view, SmartPtr<_3Object> object);
    TransformationAnimation(const TransformationAnimation&) = delete;
    TransformationAnimation& operator=(const TransformationAnimation&) = delete;
    ~TransformationAnimation();

    void setTrafoStart(const Mat4f& trafo) { m_trafoStart = trafo; }
    void setTrafoEnd(const Mat4f& trafo) { m_trafoEnd = trafo; }
    /// In the frame that the transformations take their input from.
    void setRotationCenter(const Vec3f& center) { m_rotationCenter = center; }
    void setFPS(float fps) { m_fps = fps; }
    void setDuration(float seconds) { m_duration = seconds; }
    float getFPS() const { return m_fps; }
    float getDuration() const { return m_duration; }

private:
    /// Translation of the centre, the three scale factors, the angle.
    using Params = std::array<float, 7>;

    void play();
    void doAnimation();
    static Params getTrafoParams(const Vec3f& translation, const Vec3f& scale, float angle);
    Params computeAnimationStep() const;
    void setTrafoParams(const Params& params);

    SmartPtr<OglViewer> m_view;
    SmartPtr<_3Object> m_object;
    std::optional<Mat4f> m_trafoStart, m_trafoEnd;
    Vec3f m_rotationCenter;
    Vec3f m_rotationAxis;
    float m_fps = 30, m_duration = 0.6f;
    Params m_start{}, m_end{};
};

} // namespace Yx3d
