/*
 * Builds a view volume from the window at its near end, derives its planes from the corners, and
 * then keeps both in step as the far end moves or the whole changes frame. Points are tested
 * against the planes alone, so corners changed directly count only after initFrustPlanes.
 */
#include "geometry/ViewFrustum.h"

namespace Yx {
namespace {

constexpr int CornersPerEnd = ViewFrustum::NumCorners / 2;

Vec4f planeThrough(const Vec3d<double>& point, const Vec3d<double>& normal)
{
    const double length = normal.length();
    // A normal of no length gives a null plane, which excludes no point, instead of a division by
    // zero.
    return length > 0 ? Vec4f(Vec4d<double>(normal / length, -normal.dot(point) / length)) : Vec4f();
}

ViewFrustum frustumOf(float left, float right, float bottom, float top, float zNear, float zFar, float widening)
{
    const Vec2f window[CornersPerEnd] = {{right, top}, {left, top}, {left, bottom}, {right, bottom}};
    ViewFrustum frustum;
    for (int i = 0; i < CornersPerEnd; ++i) {
        frustum.corners[i] = {window[i].x, window[i].y, -zNear};
        // In perspective the window grows with distance: near 1, far 100 and right 0.5 put the far
        // right at 50. There zNear must not be 0.
        frustum.corners[i + CornersPerEnd] = {window[i].x * widening, window[i].y * widening, -zFar};
    }
    frustum.initFrustPlanes();
    return frustum;
}

} // namespace

ViewFrustum ViewFrustum::perspective(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return frustumOf(left, right, bottom, top, zNear, zFar, zFar / zNear);
}

ViewFrustum ViewFrustum::orthographic(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return frustumOf(left, right, bottom, top, zNear, zFar, 1);
}

void ViewFrustum::initFrustPlanes()
{
    const auto nearCorner = [&](int i) { return Vec3d<double>(corners[i % CornersPerEnd]); };
    const auto farCorner = [&](int i) { return Vec3d<double>(corners[i % CornersPerEnd + CornersPerEnd]); };

    // The far end gives the directions: the near end of a perspective frustum is tiny.
    for (int side = Top; side <= Right; ++side) {
        const auto along = farCorner(side) - nearCorner(side);
        // Side i passes through corners i and i + 1, so the Plane values must follow the corner
        // order; Right joins corners 3 and 0. The normals point inwards only while the corners are
        // not mirrored.
        m_planes[side] = planeThrough(nearCorner(side), (farCorner(side + 1) - farCorner(side)).cross(along));
    }
    const auto backwards = (farCorner(1) - farCorner(0)).cross(farCorner(2) - farCorner(1));
    m_planes[Near] = planeThrough(nearCorner(0), -backwards);
    m_planes[Far] = planeThrough(farCorner(0), backwards);
}

void ViewFrustum::setFarDist(float distance)
{
    const float depth = getFarDist() - getNearDist();
    if (depth != 0) {
        // The far corners slide along their edges, so the side planes stay valid. From near 1 and
        // far 101, a distance of 51 gives a share of 0.5.
        const float share = (distance - getNearDist()) / depth;
        for (int i = 0; i < CornersPerEnd; ++i)
            corners[i + CornersPerEnd] = corners[i] + (corners[i + CornersPerEnd] - corners[i]) * share;
    }
    m_planes[Far].w = distance;
}

bool ViewFrustum::isInFrustum(const Vec3f& point) const
{
    return std::ranges::all_of(m_planes, [&](const Vec4f& plane) { return plane.dot({point, 1}) >= 0; });
}

void ViewFrustum::transform(const Mat4f& matrix)
{
    for (Vec3f& corner : corners)
        corner = matrix.transformPoint(corner);

    // Planes go by the inverse transpose. Taking them from the moved corners would cost precision far from the origin.
    const Mat4d<double> forPlanes = Mat4d<double>(matrix).inverted().transposed();
    for (Vec4f& plane : m_planes) {
        const Vec4d<double> moved = forPlanes.transform(Vec4d<double>(plane));
        // Scaling by a positive factor keeps the inner side. Doubling all sizes turns (n, d) into
        // (n / 2, d), and this restores it to (n, 2d). Null planes stay as they are.
        if (const double length = moved.xyz().length(); length > 0)
            plane = Vec4f(moved * (1 / length));
    }
}

} // namespace Yx
