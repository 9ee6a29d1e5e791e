#pragma once

#include "base/Mat4d.h"

namespace Yx {

/// What a camera sees: eight corners and six planes whose unit normals point inwards, so that a point p is inside a
/// plane (n, d) when n·p + d >= 0. A default frustum has null planes and holds every point.
class ViewFrustum {
public:
    enum Plane { Top, Left, Bottom, Right, Near, Far };
    static constexpr int NumCorners = 8;
    static constexpr int NumPlanes = 6;

    /// The near end as (+x, +y), (-x, +y), (-x, -y), (+x, -y), then the far end in the same order.
    std::array<Vec3f, NumCorners> corners;

    /// In camera coordinates, looking along -z. The bounds are those of the near end.
    static ViewFrustum perspective(float left, float right, float bottom, float top, float zNear, float zFar);
    static ViewFrustum orthographic(float left, float right, float bottom, float top, float zNear, float zFar);

    bool operator==(const ViewFrustum&) const = default;

    static constexpr int getNumberOfFrustSidePlanes() { return Near; }
    static constexpr int getTotalNumberOfFrustPlanes() { return NumPlanes; }
    const std::array<Vec4f, NumPlanes>& getFrustPlanes() const { return m_planes; }
    void setFrustPlane(int index, const Vec4f& plane) { m_planes[index] = plane; }
    /// Derives all planes from the corners.
    void initFrustPlanes();

    /// These three count from the origin, so they are meant for a frustum in camera coordinates.
    float getNearDist() const { return -m_planes[Near].w; }
    float getFarDist() const { return m_planes[Far].w; }
    void setFarDist(float distance);

    bool isInFrustum(const Vec3f& point) const;

    /// Moves the frustum into another frame. The matrix may scale, shear and mirror.
    void transform(const Mat4f& matrix);

private:
    std::array<Vec4f, NumPlanes> m_planes;
};

} // namespace Yx
