/*
 * Turns a lens (extent, aspect ratio, near and far distance) into a window, a projection matrix
 * and a frustum, and turns pixels back into rays and world points. Shared code in Camera calls
 * symmetricWindow, projection and frustum, which the perspective and the orthographic camera
 * answer in their own ways. Readers go through lensInEffect, so a depth override reaches them too.
 * Camera space looks along negative z, so depths passed to the pixel conversions are negative
 * ahead of the camera, and pixel rows count from the bottom there.
 */
#include "view3d/camera/Camera.h"

namespace Yx3d {
namespace {

/// Too small to divide by.
bool isNegligible(float value)
{
    // The limit is about 0.000005 either way: 0.000004 gives 0.4 and rounds to 0, while 0.000006
    // gives 0.6 and rounds to 1.
    return std::round(value * 100000) == 0;
}

/// A pixel in normalised device coordinates.
SVec2d<double> toDevice(Vec2i pixel, int width, int height)
{
    // A whole pixel stands for its lower left corner, not its centre: of 800 columns, 0 goes to
    // -1, 400 to 0 and 800 would go to 1.
    return {2.0 * pixel.x / width - 1, 2.0 * pixel.y / height - 1};
}

/// From one direction in a plane to another; positive when `to` lies counter-clockwise of `from`.
float signedAngle(Vec2f from, Vec2f to)
{
    // The cross product over the dot product gives the tangent, so neither vector needs unit
    // length. From (1, 0) to (0, 2) this is atan2(2, 0), a quarter turn.
    return std::atan2(from.x * to.y - from.y * to.x, from.dot(to));
}

} // namespace

Camera::Lens Camera::lens() const
{
    std::scoped_lock lock(m_lock);
    return lensInEffect();
}

// Call with m_lock held, as lens(), window() and getViewFrustum() do. The stored lens is copied,
// so an override never gets into m_lens.
Camera::Lens Camera::lensInEffect() const
{
    Lens lens = m_lens;
    if (isDepthOverridden()) {
        lens.zNear = m_depthOverride.zNear;
        lens.zFar = m_depthOverride.zFar;
    }
    return lens;
}

float Camera::getZNear() const
{
    return lens().zNear;
}

void Camera::setZNear(float distance)
{
    changeLens([&](Lens& lens) { lens.zNear = distance; });
}

float Camera::getZFar() const
{
    return lens().zFar;
}

void Camera::setZFar(float distance)
{
    changeLens([&](Lens& lens) { lens.zFar = distance; });
}

float Camera::getDocObjZFar() const
{
    return lens().docObjZFar;
}

// Written directly instead of through changeLens, because neither the windows nor the projections
// depend on this distance.
void Camera::setDocObjZFar(float distance)
{
    std::scoped_lock lock(m_lock);
    m_lens.docObjZFar = distance;
}

double Camera::getAspectRatio() const
{
    return lens().aspectRatio;
}

// The ratio is height over width, 0.75 for a window of 4 by 3. The comparison is false for an
// equal ratio and for NaN, so neither changes the lens.
void Camera::setAspectRatio(double ratio)
{
    if (std::islessgreater(ratio, getAspectRatio()))
        changeLens([&](Lens& lens) { lens.aspectRatio = ratio; });
}

// A window set here takes the place of the symmetric one in window() until std::nullopt is passed.
void Camera::fixWindow(std::optional<Window> window)
{
    std::scoped_lock lock(m_lock);
    m_fixedWindow = window;
}

Camera::Window Camera::window() const
{
    std::scoped_lock lock(m_lock);
    return m_fixedWindow.value_or(symmetricWindow(lensInEffect()));
}

// Uses the symmetric window even while another one is fixed, unlike activateFrustum, which loads
// window().
Mat4f Camera::getPMat() const
{
    const Lens current = lens();
    return projection(symmetricWindow(current), current);
}

Yx::ViewFrustum Camera::getViewFrustum() const
{
    std::scoped_lock lock(m_lock);
    const auto build = [this](const Lens& lens) {
        return frustum(m_fixedWindow.value_or(symmetricWindow(lens)), lens);
    };
    // Built afresh and not stored, so that a temporary depth range never ends up in the cached
    // frustum.
    if (isDepthOverridden())
        return build(lensInEffect());
    if (!m_frustum)
        m_frustum = build(m_lens);
    return *m_frustum;
}

bool Camera::isBoxIntersectingFrustum(const Yx::Box& box) const
{
    // One bit for each side plane: four planes would give 15. The other overload narrows its mask,
    // hence the local variable.
    unsigned sidePlanes = (1u << Yx::ViewFrustum::getNumberOfFrustSidePlanes()) - 1;
    return isBoxIntersectingFrustum(box, sidePlanes);
}

// On a hit the mask is narrowed to the planes reported as cutting the box, so a caller can pass it
// on for boxes inside this one. On a miss the mask keeps its value.
bool Camera::isBoxIntersectingFrustum(const Yx::Box& box, unsigned& planeMask) const
{
    unsigned cuttingPlanes = 0;
    const bool intersects = box.boxFrustumIntersection(getViewFrustum().getFrustPlanes(), planeMask, cuttingPlanes);
    if (intersects)
        planeMask = cuttingPlanes;
    return intersects;
}

Vec3f Camera::fromWorldToClipSpace(const Vec3f& point, int width, int height)
{
    return fromCameraToClipSpace(getMatOut().transformPoint(point), width, height);
}

// Gives pixels in x and y and the device depth in z. In perspective, w is the distance ahead of
// the camera, so a point in the camera's own plane has no image and yields the zero vector.
Vec3f Camera::fromCameraToClipSpace(const Vec3f& point, int width, int height) const
{
    const Vec4f clip = getPMat().transform({point, 1});
    if (isNegligible(clip.w))
        return {};
    const Vec3f device = clip.xyz() / clip.w;
    const Vec2f center(Vec2i(width, height) / 2);
    return {(device.x + 1) * center.x, (device.y + 1) * center.y, device.z};
}

Ray<float> Camera::getRayFromViewportCoord(Vec2i pixel, int width, int height)
{
    const Ray<double> ray = getRayFromViewportCoordDouble(pixel, width, height);
    return {Vec3f(ray.origin), Vec3f(ray.direction)};
}

// The share of the window's width that a length covers at a distance ahead, given as a positive
// number. With a field of view of 90 degrees, 5 at distance 10 has device x 0.5, hence 0.25 of a
// view 20 wide.
double Camera::getWindowPartX(double size, double depth) const
{
    const Vec4d<double> clip = Mat4d<double>(getPMat()).transform({size, 0, -depth, 1});
    return clip.w == 0 ? 0 : clip.x / clip.w / 2;
}

double Camera::getWindowPartY(double size, double depth) const
{
    // The window's height is its width times the ratio, so the same length covers a larger share
    // when the ratio is below 1: 0.25 across becomes 0.5 at ratio 0.5.
    return getWindowPartX(size, depth) / getAspectRatio();
}

// Pixel 3 of 800 becomes 7 of 1600, which is 3.5 of 800.
Vec3d<double> Camera::fromPixelCentreToWorld(Vec2i pixel, double depth, int width, int height)
{
    // The conversions take whole pixels, so the centre is the odd pixel of a grid twice as fine.
    return fromClipSpaceToWorld({2 * pixel.x + 1, 2 * pixel.y + 1}, depth, 2 * width, 2 * height);
}

Vec3d<double> Camera::fromDepthBufferToWorld(Vec2i pixel, float deviceDepth, int width, int height)
{
    // A pixel's depth is that of its centre. On a surface seen at a slant, the ray through a corner meets that depth
    // off the surface, by half a pixel's width times the slope.
    return fromPixelCentreToWorld(pixel, mapZFromDeviceToCam(deviceDepth), width, height);
}

// Gives the world offset by which to move the camera so that the point appears at the pixel. The
// pixel is taken back to the world at the point's own depth, so the distance along the view
// direction stays the same.
Vec3f Camera::calcRelativeMovementToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height)
{
    const float depth = getMatOut().transformPoint(point).z;
    return Vec3f(Vec3d<double>(point) - fromClipSpaceToWorld(pixel, depth, width, height));
}

void Camera::showWholeBox(const Yx::Box& box, bool setCenter)
{
    showWholeBoxInCamSpace(box.transform(getMatOut()), setCenter);
}

/// Keeps the orientation and moves until `target`, given in the present camera coordinates, lies straight ahead.
void Camera::placeOnAxis(const Vec3f& target, double distance, bool setCenter)
{
    // Inverted before setCamPos, because target is given in the old pose and both points below
    // must be converted with it.
    Mat4d<double> toWorld(getMatOut());
    toWorld.invertRigid();
    const Vec3d<double> center(target);
    setCamPos(Vec3f(toWorld.transformPoint(center + Vec3d<double>(0, 0, distance))));
    if (setCenter)
        setRotCenter(Vec3f(toWorld.transformPoint(center)));
}

// Perspective

PerspCamera::PerspCamera() : Camera(2 * std::atan(getDefaultWidth() / getDefaultDistance() / 2)) {}

void PerspCamera::setFOVX(float angle)
{
    changeLens([&](Lens& lens) { lens.extent = angle; });
    markViewChanged();
}

bool PerspCamera::setFOV(float angleX, float angleY)
{
    const float slopeX = std::tan(angleX / 2);
    if (isNegligible(slopeX))
        return false;
    changeLens([&](Lens& lens) {
        lens.extent = angleX;
        lens.aspectRatio = std::tan(angleY / 2) / slopeX;
    });
    return true;
}

float PerspCamera::getWidth(float distance) const
{
    return 2 * std::tan(getFOVX() / 2) * distance;
}

// The inverse of getWidth: a width of 20 at distance 10 gives 2 * atan(1), which is 90 degrees. A
// distance near 0 is ignored, as no angle follows from it.
void PerspCamera::setWidth(float width, float distance)
{
    if (!isNegligible(distance))
        setFOVX(2 * std::atan(width / distance / 2));
}

// Mind the order of the arguments: right comes before left here, but after it in
// getViewFrustumParamter.
void PerspCamera::fixViewFrustumParameter(double bottom, double top, double right, double left)
{
    fixWindow(Window{left, right, bottom, top});
}

void PerspCamera::updateViewFrustumParameter()
{
    fixWindow(std::nullopt);
}

void PerspCamera::getViewFrustumParamter(double& bottom, double& top, double& left, double& right) const
{
    const Window bounds = window();
    std::tie(bottom, top, left, right) = std::tie(bounds.bottom, bounds.top, bounds.left, bounds.right);
}

// The window lies on the near plane. A field of view of 90 degrees, zNear 0.1 and ratio 0.75 give
// right 0.1 and top 0.075.
Camera::Window PerspCamera::symmetricWindow(const Lens& lens) const
{
    const double right = std::tan(lens.extent * 0.5) * lens.zNear, top = right * lens.aspectRatio;
    return {-right, right, -top, top};
}

Mat4f PerspCamera::projection(const Window& window, const Lens& lens) const
{
    const double width = window.right - window.left, height = window.top - window.bottom;
    const double zNear = lens.zNear, zFar = lens.zFar, depth = zFar - zNear;
    auto matrix = Mat4d<double>::fromAxes(
        {2 * zNear / width, 0, 0}, {0, 2 * zNear / height, 0},
        {(window.right + window.left) / width, (window.top + window.bottom) / height, -(zFar + zNear) / depth},
        {0, 0, -2 * zFar * zNear / depth});
    // Makes w the negated z, so that the division by w shrinks distant things. A point at z =
    // -zNear comes out at device depth -1 and one at -zFar at 1.
    matrix.at(2, 3) = -1;
    matrix.at(3, 3) = 0;
    return Mat4f(matrix);
}

Yx::ViewFrustum PerspCamera::frustum(const Window& window, const Lens& lens) const
{
    return Yx::ViewFrustum::perspective(window.left, window.right, window.bottom, window.top, lens.zNear, lens.zFar);
}

// Undoes the pick enlargement first, then the lens, which leaves the sideways offset per unit of
// distance. With a 90 degree field of view and no pick, pixel 600 of 800 has device x 0.5, so
// depth -10 gives x = 5.
Vec3d<double> PerspCamera::fromClipSpaceToLocal(Vec2i pixel, double depth, int width, int height) const
{
    const Mat4f pick = pickMatrix(width, height), lensMatrix = getPMat();
    const auto device = toDevice(pixel, width, height);
    const auto slope = [&](size_t axis) {
        return (device[axis] - pick.at(3, axis)) / pick.at(axis, axis) / lensMatrix.at(axis, axis);
    };
    return {-depth * slope(0), -depth * slope(1), depth};
}

Vec3d<double> PerspCamera::fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height)
{
    return Mat4d<double>(getMatIn()).transformPoint(fromClipSpaceToLocal(pixel, depth, width, height));
}

// The direction reaches from the camera to the near plane and is not of unit length.
Ray<double> PerspCamera::getRayFromViewportCoordDouble(Vec2i pixel, int width, int height)
{
    const Mat4d<double> toWorld(getMatIn());
    return {toWorld.getTranslation(),
            toWorld.transformDirection(fromClipSpaceToLocal(pixel, -getZNear(), width, height))};
}

// The plane in camera coordinates through the camera itself and both pixels, hence distance 0.
// Swapping the pixels flips the normal, and equal pixels span no plane.
ClippingPlane PerspCamera::calcClippingPlane(Vec2i first, Vec2i second, int width, int height)
{
    const auto a = fromClipSpaceToLocal(first, -getZNear(), width, height);
    const auto b = fromClipSpaceToLocal(second, -getZNear(), width, height);
    return {Vec3f((a - b).cross(a).normalized()), 0};
}

Vec3f PerspCamera::makePersp(const Vec3f& point) const
{
    const float zNear = getZNear(), zFar = getZFar();
    const float scale = ((zFar - zNear) * point.z + 2 * zFar * zNear) / (zNear + zFar);
    // Reached at z = -2 * zFar * zNear / (zFar - zNear), for example at -3 with zNear 1 and zFar
    // 3.
    if (scale == 0)
        return Vec3f(1, 1, 1) * std::numeric_limits<float>::max();
    return {point.x / scale, point.y / scale, (point.z + zNear) / (zNear + zFar) - 1};
}

// Reverses the depth part of projection(): -1 gives -zNear and 1 gives -zFar. It is not linear
// between them: with 1 and 100, device depth 0 is at about -1.98.
float PerspCamera::mapZFromDeviceToCam(float deviceZ) const
{
    const double zNear = getZNear(), zFar = getZFar();
    return float(-2 * zFar * zNear / (zFar + zNear - deviceZ * (zFar - zNear)));
}

/// How far from its centre a box of that size just fits, without reaching through the near plane.
double PerspCamera::calc_min_dist_to_box(const Vec3f& size) const
{
    constexpr double nearMargin = 0.01;
    const Lens current = lens();
    const Window bounds = symmetricWindow(current);
    const auto fittingDistance = [&](double length, double halfWindow) {
        const double distance = current.zNear * length / 2 / halfWindow;
        return distance < current.zNear ? current.zNear + nearMargin : distance;
    };
    // Half the depth is added because the front face must fit, not the centre. With 90 degrees,
    // ratio 1 and a small zNear, a box of 10 by 4 by 6 needs max(5, 2) + 3 = 8.
    return std::max(fittingDistance(size.x, bounds.right), fittingDistance(size.y, bounds.top)) + size.z / 2;
}

void PerspCamera::showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter)
{
    if (box.isValid())
        placeOnAxis(box.getCenter(), std::max(calc_min_dist_to_box(box.getSize()), 1.0), setCenter);
}

Vec2f PerspCamera::calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height)
{
    const Vec3f from = getMatOut().transformPoint(point);
    // Any depth on the pixel's ray would do, as the angles below depend on direction alone.
    const Vec3f to(fromClipSpaceToLocal(pixel, -getZNear(), width, height));
    return {signedAngle({from.x, from.z}, {to.x, to.z}), -signedAngle({from.y, from.z}, {to.y, to.z})};
}

// Orthographic

namespace {
constexpr float DefaultRange = 10;
}

OrthoCamera::OrthoCamera() : Camera(DefaultRange) {}

void OrthoCamera::setRangeX(float range)
{
    changeLens([&](Lens& lens) { lens.extent = range; });
    markViewChanged();
}

float OrthoCamera::getRangeY() const
{
    return float(getRangeX() * getAspectRatio());
}

// Changes the horizontal range and keeps the ratio: 7.5 at ratio 0.75 sets rangeX to 10.
void OrthoCamera::setRangeY(float range)
{
    setRangeX(float(range / getAspectRatio()));
}

bool OrthoCamera::setRange(float rangeX, float rangeY)
{
    if (isNegligible(rangeX))
        return false;
    changeLens([&](Lens& lens) {
        lens.extent = rangeX;
        lens.aspectRatio = double(rangeY) / rangeX;
    });
    markViewChanged();
    return true;
}

Camera::Window OrthoCamera::symmetricWindow(const Lens& lens) const
{
    const double right = lens.extent * 0.5, top = right * lens.aspectRatio;
    return {-right, right, -top, top};
}

// Reads right and top alone, so the window must be symmetric. Depth is linear here, with -zNear
// going to -1 and -zFar to 1.
Mat4f OrthoCamera::projection(const Window& window, const Lens& lens) const
{
    const double depth = double(lens.zFar) - lens.zNear;
    return Mat4f(Mat4d<double>::fromAxes({1 / window.right, 0, 0}, {0, 1 / window.top, 0}, {0, 0, -2 / depth},
                                         {0, 0, -(double(lens.zFar) + lens.zNear) / depth}));
}

Yx::ViewFrustum OrthoCamera::frustum(const Window& window, const Lens& lens) const
{
    return Yx::ViewFrustum::orthographic(window.left, window.right, window.bottom, window.top, lens.zNear, lens.zFar);
}

Vec3d<double> OrthoCamera::onCameraPlane(Vec2i pixel, int width, int height) const
{
    const Window bounds = window();
    const auto device = toDevice(pixel, width, height);
    return {device.x * bounds.right, device.y * bounds.top, 0};
}

// The rays are parallel: the origin moves with the pixel across the camera's plane, while the
// direction is the negated back axis.
Ray<double> OrthoCamera::getRayFromViewportCoordDouble(Vec2i pixel, int width, int height)
{
    const Mat4d<double> toWorld(getMatIn());
    return {toWorld.transformPoint(onCameraPlane(pixel, width, height)), -toWorld.getRow(2)};
}

Vec3d<double> OrthoCamera::fromClipSpaceToWorld(Vec2i pixel, double depth, int width, int height)
{
    const Ray<double> ray = getRayFromViewportCoordDouble(pixel, width, height);
    // The minus sign turns a negative depth into a way forward: -10 lies 10 ahead of the origin.
    return ray.origin - ray.direction.normalized() * depth;
}

// Upright in camera space and facing the same way as the perspective one. Points (1, 0) and (1, 2)
// give the normal (1, 0, 0) and distance 1.
ClippingPlane OrthoCamera::calcClippingPlane(Vec2i first, Vec2i second, int width, int height)
{
    const Vec3f a(onCameraPlane(first, width, height)), b(onCameraPlane(second, width, height));
    const Vec3f normal = Vec3f(b.y - a.y, a.x - b.x, 0).normalized();
    return {normal, a.dot(normal)};
}

float OrthoCamera::mapZFromDeviceToCam(float deviceZ) const
{
    const float zNear = getZNear(), zFar = getZFar();
    return -(zFar + zNear + deviceZ * (zFar - zNear)) / 2;
}

void OrthoCamera::showWholeBoxInCamSpace(const Yx::Box& box, bool setCenter)
{
    if (!box.isValid())
        return;
    const Vec3f size = box.getSize();
    // Distance does not change the size of the picture, so it merely has to keep the box in front.
    // Half the diagonal plus 1 leaves the sphere around the box 1 ahead of the camera.
    placeOnAxis(box.getCenter(), size.length() / 2 + 1, setCenter);
    if (const float range = std::max(size.x, float(size.y / getAspectRatio())); !isNegligible(range))
        setRangeX(range);
}

void OrthoCamera::showWholeBoxFixPosition(const Yx::Box& box)
{
    if (!box.isValid())
        return;
    const Yx::Box seen = box.transform(getMatOut());
    // The larger distance from the axis on either side: a box seen from -1 to 4 in x reaches 4,
    // not the 2.5 of half its size.
    const Vec3f reach = componentMax(seen.max, -seen.min);
    if (const float range = 2 * (reach.y > reach.x ? float(reach.y / getAspectRatio()) : reach.x); !isNegligible(range))
        setRangeX(range);
}

Vec2f OrthoCamera::calcRelativeRotationToProjectPoint(const Vec3f& point, Vec2i pixel, int width, int height)
{
    const Vec3f from = getMatOut().transformPoint(point);
    const Vec3f shift = Vec3f(onCameraPlane(pixel, width, height)) - from;
    // The point's distance ahead sets the scale of the angle: a shift as long as that distance
    // turns by 45 degrees.
    const Vec2f ahead(0, -from.z);
    return {signedAngle({shift.x, ahead.y}, ahead), -signedAngle({shift.y, ahead.y}, ahead)};
}

} // namespace Yx3d
