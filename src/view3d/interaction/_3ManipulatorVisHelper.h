#pragma once

#include "model/Shapes.h"
#include "view3d/scene/_3Object.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {

/// Shows what a handle drag does while it goes on: the plane of a move, the disc and angle of a rotation, the band and
/// ruler of a scale. It hangs below the scene's root; the handle behaviours feed it on the UI thread, and it draws on
/// the render thread without a lock, so that a frame may see a half-updated aid.
class _3ManipulatorVisHelper : public _3Object {
    KW_CLASS(_3ManipulatorVisHelper, _3Object)
public:
    enum DrawMode : int { Unset = -1, Nothing = 0, MovePlane = 1, RotateAid = 2, ScaleAid = 3 };

    ~_3ManipulatorVisHelper() override;

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    bool isTransparent() const override { return true; }

    int getDrawMode() const { return m_drawMode; }
    void setDrawMode(int mode) { m_drawMode = mode; }

    Vec3f getPosInitial() const { return m_posInitial; }
    void setPosInitial(const Vec3f& position) { m_posInitial = position; }
    Vec3f getPosCurrent() const { return m_posCurrent; }
    void setPosCurrent(const Vec3f& position) { m_posCurrent = position; }
    void setScaleVecOne(const Vec3f& vector) { m_scaleVecOne = vector; }
    void setScaleVecTwo(const Vec3f& vector) { m_scaleVecTwo = vector; }
    /// In radians; the sign gives the direction.
    void setAngle(double radians) { m_angle = radians; }
    double getAngle() const { return m_angle; }
    void setAngleInitial(double radians) { m_angleInitial = radians; }

    void setManipulator(SmartPtr<_3Transform> manipulator);
    void setHandle(SmartPtr<_3Object> handle) { m_handle = std::move(handle); }

    /// In the manipulator's frame, or, with `inRootFrame`, in the scene root's, from which the root's turn is taken
    /// out.
    void setRotAxis(const Vec3f& axis, bool inRootFrame);
    Vec3f getRotAxis() const { return m_rotAxis; }
    /// From the centre to the rim at angle 0; its length is the disc's radius.
    void setCircleDir(const Vec3f& direction, bool inRootFrame);
    Vec3f getCircleDir() const { return m_circleDir; }
    Vec3f getCenter() const { return m_center; }

    /// True puts a new plane below the manipulator, shown and highlighted; false takes it out again.
    void showPlane(bool show);
    /// The plane's, in the manipulator's frame. Nothing without a plane.
    void setMovePos(const Vec3f& position);
    void setMoveNormal(const Vec3f& normal);
    SmartPtr<_3Object> getPlaneAspect() const { return m_planeAspect; }

    /// What the rotate aid colours each degree of its rim with, for an angle.
    static std::array<Vec4f, 361> rimColors(double angle);
    /// The label of an angle and of a length, as they are drawn: the degree sign is byte 0xB0.
    static std::string angleLabel(double radians);
    static std::string lengthLabel(double length);
    /// The positions of the ruler's ticks along a drag of that length, each with its length.
    static std::vector<std::pair<double, float>> rulerTicks(float length);

private:
    void drawRotateHelper(Draw3dInfo& info);
    void drawScaleHelper(Draw3dInfo& info);
    void draw2dText(Draw3dInfo& info, const Vec3f& position, const std::string& text);
    Vec3f toManipulatorFrame(const Vec3f& vector) const;

    int m_drawMode = Unset;
    Vec3f m_posInitial, m_posCurrent, m_center, m_rotAxis, m_circleDir, m_scaleVecOne, m_scaleVecTwo;
    double m_angle = 0, m_angleInitial = 0;
    SmartPtr<Yx::Plane> m_plane;
    SmartPtr<_3Object> m_planeAspect;
    SmartPtr<_3Transform> m_manipulator;
    SmartPtr<_3Object> m_handle;
};

} // namespace Yx3d
