#pragma once

#include "base/Result.h"
#include "geometry/ViewFrustum.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// A half-line in world coordinates. The direction is not normalised.
template <class T>
struct Ray {
    Vec3d<T> origin, direction;
};

/// The points p with `normal.dot(p) == distance`.
struct ClippingPlane {
    Vec3f normal;
    float distance = 0;
};

/// A view's camera. The world has +z up; the camera looks along its own -z, with +y up on the screen.
///
/// Every getter and setter is safe on any thread and gives a consistent value. A change in several steps holds an
/// AllocCamera, so that no frame sees half of it. Observers of CameraTransform hear of each new view matrix once.
/// Window positions count from the bottom left unless said otherwise.
class Camera : public _3Object {
    KW_CLASS(Camera, _3Object)
public:
    /// The view matrix: world to camera.
    static constexpr Yx::AttrDefinition<Mat4f> CameraTransform{7, "CameraTransform"};
    YX_ATTRIBUTES(CameraTransform)

    static constexpr Vec3f WorldUp{0, 0, 1};

    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    // The pose. Angles are in degrees.

    Vec3f getCamPos() const;
    void setCamPos(const Vec3f& position);
    /// The tilt: 0 looks straight down, -90 at the horizon.
    float getRotXVal() const;
    void setRotXVal(float degrees);
    /// The heading, from +y towards +x.
    float getRotZVal() const;
    void setRotZVal(float degrees);
    /// The roll about the viewing axis.
    float getRotViewVal() const;
    void setRotViewVal(float degrees);
    void setCamDir(const Vec3f& direction, const Vec3f& up = WorldUp);
    Vec3f extractCamDir();
    Vec3f extractCamUpDir();

    /// The point that the camera orbits.
    Vec3f getRotCenter() const;
    void setRotCenter(const Vec3f& center);
    /// Makes the present screen-up direction the vertical of orbits, until it is released.
    void setReferenceUpVector();
    void releaseReferenceUpVector();

    /// World to camera, camera to world, and the same without translation.
    Mat4f getMatOut();
    Mat4f getMatIn();
    Mat4f getRotOut();
    Mat4f getRotIn();
    /// Sets the view matrix itself. It holds until the pose is next changed.
    void setCameraTransform(const Mat4f& viewMatrix, Yx::Observer* who);
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    std::optional<Mat4d<double>> getDTrafoIn() const override;

    // The projection

    float getZNear() const;
    void setZNear(float distance);
    float getZFar() const;
    void setZFar(float distance);
    float getDocObjZFar() const;
    void setDocObjZFar(float distance);
    /// Height over width.
    double getAspectRatio() const;
    void setAspectRatio(double ratio);
    /// The width of the view at a distance.
    virtual float getWidth(float distance) const = 0;
    virtual void setWidth(float width, float distance) = 0;
    void setWidth() { setWidth(getDefaultWidth(), getDefaultDistance()); }
    static constexpr float getDefaultWidth() { return 4.5f; }
    static constexpr float getDefaultDistance() { return 3.0f; }

    /// The projection as the parameters define it.
    virtual Mat4f getPMat() const = 0;
    /// The projection as OpenGL has it, pick matrix included. Render thread.
    Mat4f getMatProjection();
    /// In camera coordinates, as is the box to test.
    Yx::ViewFrustum getViewFrustum() const;
    bool isBoxIntersectingFrustum(const Yx::Box& box) const;
    bool isBoxIntersectingFrustum(const Yx::Box& box, unsigned& planeMask) const;

    /// Changed since the last frame loaded it.
    bool isDirty() const;
    bool isMatOutDirty() const;
    bool isMatProjectionDirty() const;

    // Between world, camera and window

    /// x and y in pixels, z from -1 at the near plane to 1 at the far plane.
    Vec3f fromWorldToClipSpace(const Vec3f& point, int width, int height);
    Vec3f fromCameraToClipSpace(const Vec3f& point, int width, int height) const;
    virtual Vec3d<double> fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height) = 0;
    virtual Ray<double> getRayFromViewportCoordDouble(Vec2i pixel, int width, int height) = 0;
    Ray<float> getRayFromViewportCoord(Vec2i pixel, int width, int height);
    /// The share of the window that a length covers at a depth.
    double getWindowPartX(double size, double depth) const;
    double getWindowPartY(double size, double depth) const;
    /// The plane through the viewing rays of two pixels, in camera coordinates.
    virtual ClippingPlane calcClippingPlane(Vec2i first, Vec2i second, int width, int height) = 0;
    virtual Vec3f makePersp(const Vec3f& point) const { return point; }
    virtual float mapZFromDeviceToCam(float deviceZ) const = 0;

    // Picking. The position counts from the top of the window.

    void pickingOn(int x, int y, float size);
    void pickingOff();
    bool isPicking() const;
    int getPickPosX() const;
    int getPickPosZ() const;

    // Drawing, on the render thread

    void loadCameraMatrices(Draw3dInfo& info);
    Mat4f getPickMatrix() const;
    /// Loads the projection; when `picking`, multiplies it onto the pick matrix instead.
    void activateFrustum(bool picking);
    /// The camera's children are drawn in camera coordinates.
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    // Framing and flying

    void showWholeBox(const Yx::Box& box, bool setCenter);
    virtual void showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter) = 0;
    virtual void showWholeBoxFixPosition(const Yx::Box&) {}
    void viewAll(bool animate);
    void flyToObject(SmartPtr<_3Object> object);
    void flyToPoint(const Vec3f& target);
    Result rotateCenter(float angleX, float angleZ, bool aroundWorldZ);
    Vec3f calcRelativeMovementToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height);
    virtual Vec2f calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height) = 0;

    /// The symbol that stands for this camera in other views.
    Yx::Object* get3dAspect() const override;
    void set3dAspect(Yx::Object* aspect) override;
};

/// Holds a camera, if there is one, for a change in several steps. Its release tells the camera's observers.
class AllocCamera {
public:
    explicit AllocCamera(Camera* camera);
    AllocCamera(const AllocCamera&) = delete;
    ~AllocCamera();

    static bool isOnlyAllocedThread(Camera* camera);

private:
    SmartPtr<Camera> m_camera;
};

} // namespace Yx3d
