#pragma once

#include "base/Mat4d.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The camera as the renderer draws with it: its matrices, its depth range, its pick region, and what the navigation
/// aids show of it. A view's camera implements it, and the renderer knows no more of the camera: it reads it and
/// never moves it. The world has +z up; the camera looks along its own -z.
/// Read on the render thread, once per pass or per drawing of a node, never per point.
class iRenderCamera {
public:
    /// Counted as the camera that implements it, so that a SmartPtr of either keeps it.
    virtual void ref() const = 0;
    virtual void unref() const = 0;

    /// World to camera. Reading a new one tells the camera's observers of it, as any reader does.
    virtual Mat4f getMatOut() = 0;
    /// The projection as the lens defines it, without a pick region.
    virtual Mat4f getPMat() const = 0;
    /// The projection as it was last loaded into OpenGL, pick matrix included. Reading it clears
    /// `isMatProjectionDirty`.
    virtual Mat4f getMatProjection() = 0;
    virtual bool isMatProjectionDirty() const = 0;
    virtual float getZNear() const = 0;
    virtual float getZFar() const = 0;
    /// Parallel rather than perspective.
    virtual bool isOrthographic() const = 0;
    /// The width of the view at a distance.
    virtual float getWidth(float distance) const = 0;
    /// The share of the window that a length covers at a depth.
    virtual double getWindowPartX(double size, double depth) const = 0;

    /// Whether the frame picks, and the pick region's matrix for the current viewport.
    virtual bool isPicking() const = 0;
    virtual Mat4f getPickMatrix() const = 0;

    // What the navigation aids show

    /// The point that the camera orbits.
    virtual Vec3f getRotCenter() const = 0;
    /// The roll about the viewing axis, in degrees.
    virtual float getRotViewVal() const = 0;
    /// x and y in pixels from the bottom left, z from -1 at the near plane to 1 at the far plane.
    virtual Vec3f fromWorldToClipSpace(const Vec3f& point, int width, int height) = 0;
    /// The depth in camera coordinates of a depth in device coordinates.
    virtual float mapZFromDeviceToCam(float deviceZ) const = 0;

protected:
    ~iRenderCamera() = default;
};

} // namespace Yx3d
