#pragma once

#include "Renderer3D/iRenderCamera.h"
#include "base/Result.h"
#include "geometry/ViewFrustum.h"
#include "view3d/scene/_3Object.h"

#include <functional>
#include <optional>
#include <thread>

namespace Yx3d {

class CameraView;

/// How far across, in metres, a scene may reach and still be drawn whole. Framing a scene puts the near plane at
/// most 2 m from the eye, and the depths are projected in single precision: with 24 bits a point is told from the far
/// plane only up to about 2 m * 2^24, 3.4e7 m, from the eye, and beyond it is cut away. The eye of a framed scene
/// stands up to about three times its size away, and the depth buffer needs some steps of its own between the
/// surfaces: a tenth of what is left is kept. Seen: a box 1e7 m across is cut, one of 1e6 m is drawn whole.
inline constexpr double DrawnReach = 1e6;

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
/// Window positions count from the bottom left unless said otherwise. The renderer sees it as an iRenderCamera.
class Camera : public _3Object, public iRenderCamera {
    KW_CLASS(Camera, _3Object)
public:
    /// The view matrix: world to camera.
    static constexpr Yx::AttrDefinition<Mat4f> CameraTransform{7, "CameraTransform"};
    YX_ATTRIBUTES(CameraTransform)

    static constexpr Vec3f WorldUp{0, 0, 1};

    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// A copy does not follow this camera's symbol.
    SmartPtr<Yx::AttrContainer> duplicate(CreateType type) const override;
    /// True when both project alike from the same pose with the same width of view, and so draw the same picture;
    /// the distances of the near and far planes and the shape of the window do not count.
    bool showsTheSameAs(const Camera& other) const;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// A camera hands a request for its properties to its symbol.
    bool hasPropertiesDialog() const override { return get3dAspect() != nullptr; }
    /// A camera is no child of its scene root, which is its host instead.
    _3Root* find3Root() const override;
    /// The view whose scene holds this camera, or null. Good while the caller holds the model lock.
    CameraView* findView() const;
    /// A SmartPtr of the camera and one of its iRenderCamera count the same node.
    void ref() const final { _3Object::ref(); }
    void unref() const final { _3Object::unref(); }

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
    float getRotViewVal() const final;
    void setRotViewVal(float degrees);
    void setCamDir(const Vec3f& direction, const Vec3f& up = WorldUp);
    Vec3f extractCamDir();
    Vec3f extractCamUpDir();

    /// The point that the camera orbits.
    Vec3f getRotCenter() const final;
    void setRotCenter(const Vec3f& center);
    /// Makes the present screen-up direction the vertical of orbits, until it is released.
    void setReferenceUpVector();
    void releaseReferenceUpVector();

    /// World to camera, camera to world, and the same without translation.
    Mat4f getMatOut() final;
    void fillMatOut(Mat4f& viewMatrix) { viewMatrix = getMatOut(); }
    Mat4f getMatIn();
    Mat4f getRotOut();
    Mat4f getRotIn();
    /// Sets the view matrix itself. It holds until the pose is next changed.
    void setCameraTransform(const Mat4f& viewMatrix, Yx::Observer* who);
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    std::optional<Mat4d<double>> getDTrafoIn() const override;

    // The projection

    float getZNear() const final;
    void setZNear(float distance);
    float getZFar() const final;
    void setZFar(float distance);
    float getDocObjZFar() const;
    void setDocObjZFar(float distance);
    /// Height over width.
    double getAspectRatio() const;
    void setAspectRatio(double ratio);
    /// The width of the view at a distance.
    float getWidth(float distance) const override = 0;
    virtual void setWidth(float width, float distance) = 0;
    void setWidth() { setWidth(getDefaultWidth(), getDefaultDistance()); }
    static constexpr float getDefaultWidth() { return 4.5f; }
    static constexpr float getDefaultDistance() { return 3.0f; }

    /// The projection as the parameters define it.
    Mat4f getPMat() const final;
    /// The projection as it was last loaded into OpenGL, pick matrix included.
    Mat4f getMatProjection() final;
    /// In camera coordinates, as is the box to test.
    Yx::ViewFrustum getViewFrustum() const;
    bool isBoxIntersectingFrustum(const Yx::Box& box) const;
    bool isBoxIntersectingFrustum(const Yx::Box& box, unsigned& planeMask) const;

    /// Changed since the last frame loaded it.
    bool isDirty() const;
    /// Changed since the view matrix was last read. The other three matrices are derived from it.
    bool isMatOutDirty() const;
    bool isMatInDirty() const { return isMatOutDirty(); }
    bool isRotOutDirty() const { return isMatOutDirty(); }
    bool isRotInDirty() const { return isMatOutDirty(); }
    bool isMatProjectionDirty() const final;

    // Between world, camera and window

    /// x and y in pixels, z from -1 at the near plane to 1 at the far plane.
    Vec3f fromWorldToClipSpace(const Vec3f& point, int width, int height) final;
    Vec3f fromCameraToClipSpace(const Vec3f& point, int width, int height) const;
    virtual Vec3d<double> fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height) = 0;
    /// The point at that depth on the ray through the centre of a pixel, which counts from the bottom.
    Vec3d<double> fromPixelCentreToWorld(Vec2i pixel, double depth, int width, int height);
    /// The point whose depth a pixel of a depth buffer holds, the pixel counted from the bottom and the depth from -1
    /// at the near plane to 1 at the far one. Every depth read back from a frame becomes a point through this.
    Vec3d<double> fromDepthBufferToWorld(Vec2i pixel, float deviceDepth, int width, int height);
    virtual Ray<double> getRayFromViewportCoordDouble(Vec2i pixel, int width, int height) = 0;
    Ray<float> getRayFromViewportCoord(Vec2i pixel, int width, int height);
    /// The share of the window that a length covers at a depth.
    double getWindowPartX(double size, double depth) const final;
    double getWindowPartY(double size, double depth) const;
    /// The plane through the viewing rays of two pixels, in camera coordinates.
    virtual ClippingPlane calcClippingPlane(Vec2i first, Vec2i second, int width, int height) = 0;
    virtual Vec3f makePersp(const Vec3f& point) const { return point; }
    float mapZFromDeviceToCam(float deviceZ) const override = 0;

    // Picking. The position counts from the top of the window.

    void pickingOn(int x, int y, float size);
    void pickingOff();
    bool isPicking() const final;
    int getPickPosX() const;
    int getPickPosZ() const;

    // Drawing, on the render thread

    void loadCameraMatrices(Draw3dInfo& info);
    Mat4f getPickMatrix() const final;
    /// Loads the projection, with the pick matrix when `picking`.
    void activateFrustum(bool picking);
    /// The camera's children are drawn in camera coordinates.
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    // Framing and flying

    void showWholeBox(const Yx::Box& box, bool setCenter);
    virtual void showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter) = 0;
    virtual void showWholeBoxFixPosition(const Yx::Box&) {}
    void viewAll(bool animate);
    /// On the UI thread these two return at once and fly on a thread of their own.
    void flyToObject(SmartPtr<_3Object> object);
    void flyToPoint(const Vec3f& target);
    /// From the call of a flight on the UI thread until it has ended: a flight sets the rotation centre that it flies
    /// to, which nothing else is to take before the camera is there. Any thread.
    bool isFlying() const { return m_flightsUnderWay.load() > 0; }
    /// Orbits the rotation centre. About the world's z axis it refuses to turn the camera upside down.
    Result rotateCenter(float angleX, float angleZ, bool aroundWorldZ);
    /// The move, and the yaw and pitch in radians, that bring a point under a pixel.
    Vec3f calcRelativeMovementToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height);
    virtual Vec2f calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height) = 0;

    /// The symbol that stands for this camera in other views.
    Yx::Object* get3dAspect() const override;
    void set3dAspect(Yx::Object* aspect) override;

protected:
    struct Lens {
        double aspectRatio = 1;
        float zNear = 1, zFar = 500, docObjZFar = 500;
        float extent = 0; ///< The field of view, or the width of an orthographic view.
    };

    /// The rectangle that the view cuts out of the near plane.
    struct Window {
        double left, right, bottom, top;
    };

    explicit Camera(float extent) { m_lens.extent = extent; }

    Lens lens() const;
    /// Runs `change` on the lens as one step.
    template <class Change>
    void changeLens(Change change)
    {
        std::scoped_lock lock(m_lock);
        change(m_lens);
        m_frustum.reset();
        m_dirty = m_projectionChanged = true;
    }
    /// Makes the next read of the view matrix tell the observers, which follow the width of the view too.
    void markViewChanged();
    void fixWindow(std::optional<Window> window);
    Window window() const;
    /// The pick region's matrix for a window of that size; the identity when not picking.
    Mat4f pickMatrix(int width, int height) const;
    void placeOnAxis(const Vec3f& target, double distance, bool setCenter);

    virtual Window symmetricWindow(const Lens& lens) const = 0;
    virtual Mat4f projection(const Window& window, const Lens& lens) const = 0;
    virtual Yx::ViewFrustum frustum(const Window& window, const Lens& lens) const = 0;

private:
    friend class AllocCamera;
    friend class EnsureCameraFrustum;

    /// Runs a flight on a new thread, counted in `isFlying` until it has ended.
    void flyOnAThreadOfItsOwn(std::function<void()> flight);

    struct Pose {
        Vec3f position;
        float rotX = -90, rotZ = 0, rotView = 0;

        Mat4f viewMatrix() const;
        void look(const Vec3f& direction, const Vec3f& up);
    };

    struct PickRegion {
        bool active = false;
        Vec2i center;
        float size = 0;
    };

    /// Distances that replace those of the lens for one thread.
    struct DepthOverride {
        std::thread::id thread;
        float zNear = 0, zFar = 0;
    };

    /// The caller holds `m_lock`.
    bool isDepthOverridden() const { return m_depthOverride.thread == std::this_thread::get_id(); }
    Lens lensInEffect() const;
    /// Loads the projection anew, and returns the override that has held so far.
    DepthOverride overrideDepth(DepthOverride depth);

    Pose pose() const;
    template <class Change>
    void changePose(Change change)
    {
        std::scoped_lock lock(m_lock);
        change(m_pose);
        m_dirty = m_viewStale = m_projectionChanged = true;
    }
    void announceView();
    void follow(const Mat4f& cameraToWorld, Yx::Observer* who);
    void highlightSymbols(bool highlighted);

    CriticalSection m_changeLock; ///< Held by AllocCamera.
    mutable SpinLock m_lock;      ///< Guards all below that is not atomic.
    Pose m_pose;
    Lens m_lens;
    DepthOverride m_depthOverride;
    Vec3f m_rotCenter, m_referenceUp;
    PickRegion m_pick;
    std::optional<Window> m_fixedWindow;
    Mat4f m_matOut, m_loadedProjection;
    mutable std::optional<Yx::ViewFrustum> m_frustum;
    SmartPtr<Yx::Object> m_symbol;
    std::atomic<bool> m_dirty = true, m_viewStale = true, m_projectionChanged = true, m_announcementDue = false;
    std::atomic<int> m_flightsUnderWay = 0;
};

/// Projects through a horizontal field of view.
class PerspCamera : public Camera {
    KW_CLASS(PerspCamera, Camera)
public:
    PerspCamera();

    /// In radians.
    float getFOVX() const { return lens().extent; }
    void setFOVX(float angle);
    /// Also sets the aspect ratio. False, and no change, for a horizontal angle of 0.
    bool setFOV(float angleX, float angleY);
    bool isOrthographic() const final { return false; }
    float getWidth(float distance) const override;
    void setWidth(float width, float distance) override;
    using Camera::setWidth;

    /// Replaces the symmetric window on the near plane, as a stereo eye needs, until it is updated again.
    /// `getPMat` stays symmetric, and a frustum that has been read follows only with the next change of the lens.
    /// Mind the order of right and left.
    void fixViewFrustumParameter(double bottom, double top, double right, double left);
    void updateViewFrustumParameter();
    void getViewFrustumParamter(double& bottom, double& top, double& left, double& right) const;

    /// The point on a pixel's ray whose z is `depth`, in camera coordinates.
    Vec3d<double> fromClipSpaceToLocal(Vec2i pixel, double depth, int width, int height) const;
    Vec3d<double> fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height) override;
    Ray<double> getRayFromViewportCoordDouble(Vec2i pixel, int width, int height) override;
    ClippingPlane calcClippingPlane(Vec2i first, Vec2i second, int width, int height) override;
    Vec3f makePersp(const Vec3f& point) const override;
    float mapZFromDeviceToCam(float deviceZ) const override;
    void showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter) override;
    Vec2f calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height) override;

protected:
    Window symmetricWindow(const Lens& lens) const override;
    Mat4f projection(const Window& window, const Lens& lens) const override;
    Yx::ViewFrustum frustum(const Window& window, const Lens& lens) const override;
    double calc_min_dist_to_box(const Vec3f& size) const;
};

/// Projects in parallel.
class OrthoCamera : public Camera {
    KW_CLASS(OrthoCamera, Camera)
public:
    OrthoCamera();

    /// The size of the view, in world units.
    float getRangeX() const { return lens().extent; }
    void setRangeX(float range);
    float getRangeY() const;
    void setRangeY(float range);
    /// Also sets the aspect ratio. False, and no change, for a width of 0.
    bool setRange(float rangeX, float rangeY);
    bool isOrthographic() const final { return true; }
    float getWidth(float) const override { return getRangeX(); }
    void setWidth(float width, float) override { setRangeX(width); }
    using Camera::setWidth;

    Vec3d<double> fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height) override;
    Ray<double> getRayFromViewportCoordDouble(Vec2i pixel, int width, int height) override;
    ClippingPlane calcClippingPlane(Vec2i first, Vec2i second, int width, int height) override;
    float mapZFromDeviceToCam(float deviceZ) const override;
    void showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter) override;
    void showWholeBoxFixPosition(const Yx::Box& box) override;
    Vec2f calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height) override;

protected:
    Window symmetricWindow(const Lens& lens) const override;
    Mat4f projection(const Window& window, const Lens& lens) const override;
    Yx::ViewFrustum frustum(const Window& window, const Lens& lens) const override;

private:
    Vec3d<double> onCameraPlane(Vec2i pixel, int width, int height) const;
};

/// The camera that `info` draws the scene through, or null. Every iRenderCamera is a Camera.
SmartPtr<Camera> cameraOf(const Draw3dInfo& info);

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

/// Replaces the near and far distances for a scope, unless they already cover the wanted range. Render thread.
/// Other threads do not see it: a flight would take it for somebody else's move, and stop.
class EnsureCameraFrustum {
public:
    EnsureCameraFrustum(Camera* camera, float zNear, float zFar);
    EnsureCameraFrustum(const EnsureCameraFrustum&) = delete;
    ~EnsureCameraFrustum();

private:
    SmartPtr<Camera> m_camera; ///< Null when there is nothing to restore.
    Camera::DepthOverride m_outer;
};

} // namespace Yx3d
