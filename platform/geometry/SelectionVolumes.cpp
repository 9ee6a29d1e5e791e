/*
 * Decides how points and axis-aligned boxes lie to two selection volumes, a brush stroke and a
 * screen polygon. The brush tests reduce to the distance from a point to the chain's segments,
 * compared with the radius. The polygon tests take global coordinates through one matrix to clip
 * space, divide by w and compare in the plane of the polygon. Both box tests try cheap rejections
 * first and fall back to Partly whenever neither sure answer can be shown.
 */
#include "geometry/SelectionVolumes.h"

#include <limits>

namespace Yx {

// The last point has no successor and is treated as a sphere, which also covers a path of one
// point. `segment` must index an existing point.
double BrushSelectionPath::distanceToSegment(const Vec3d<double>& point, size_t segment) const
{
    const Vec3d<double>& start = m_points[segment];
    if (segment + 1 >= m_points.size())
        return (point - start).length();
    const Vec3d<double> along = m_points[segment + 1] - start;
    const double squared = along.squaredLength();
    // The clamp keeps the foot of the perpendicular between the ends: for a segment from x = 0 to
    // x = 4 and a point at x = 6, t = 24 / 16 becomes 1, the end point. Coinciding ends would
    // divide by zero, so they take t = 0.
    const double t = squared > 0 ? std::clamp((point - start).dot(along) / squared, 0.0, 1.0) : 0.0;
    return (point - (start + along * t)).length();
}

// `nearestSegment` is written only when a segment improves on infinity, so callers initialise it.
// Of equally near segments the first wins.
double BrushSelectionPath::distanceTo(const Vec3d<double>& point, size_t* nearestSegment) const
{
    double nearest = std::numeric_limits<double>::infinity();
    // A chain of n points has n - 1 segments; a single point is one sphere.
    const size_t segments = m_points.size() > 1 ? m_points.size() - 1 : m_points.size();
    for (size_t segment = 0; segment < segments; ++segment) {
        if (const double distance = distanceToSegment(point, segment); distance < nearest) {
            nearest = distance;
            if (nearestSegment)
                *nearestSegment = segment;
        }
    }
    return nearest;
}

bool BrushSelectionPath::containsPoint(const Vec3d<double>& point) const
{
    return distanceTo(point) <= m_radius;
}

VolumeOverlap BrushSelectionPath::classify(const BoundingBoxTemplate<double>& box) const
{
    if (m_points.empty() || box.isEmpty())
        return VolumeOverlap::Outside;
    const double halfDiagonal = (box.max - box.min).length() / 2;
    size_t segment = 0;
    // No part of the box is farther from its centre than half the diagonal. With edges of 2 that
    // is about 1.73, so a centre 3 away from a path of radius 1 leaves 1.27 and the box is
    // outside.
    if (distanceTo(box.getCenter(), &segment) - halfDiagonal > m_radius)
        return VolumeOverlap::Outside;
    // A capsule is convex: it holds the box when it holds every corner.
    for (int corner = 0; corner < 8; ++corner) {
        // Only the segment nearest to the centre is tried. A box that two segments cover only
        // together is therefore Partly.
        if (distanceToSegment(box.getCorner(corner), segment) > m_radius)
            return VolumeOverlap::Partly;
    }
    return VolumeOverlap::Inside;
}

BrushSelectionPath BrushSelectionPath::transformPath(const Mat4d<double>& transform) const
{
    BrushSelectionPath moved(m_radius);
    for (const Vec3d<double>& point : m_points)
        moved.m_points.push_back(transform.transformPoint(point));
    moved.m_finished = m_finished;
    return moved;
}

// The left factor applies first: global to local, then local to clip space.
PolygonFrustum::PolygonFrustum(std::vector<Vec2f> polygon, const Mat4d<float>& viewProjection,
                               const Mat4d<double>& localToGlobal, bool /*closed*/, double zNear, double zFar)
    : PolygonFrustum(std::move(polygon), localToGlobal.inverted() * Mat4d<double>(viewProjection), zNear, zFar)
{}

PolygonFrustum::PolygonFrustum(std::vector<Vec2f> polygon, const Mat4d<double>& globalToClip, double zNear, double zFar)
    : m_polygon(std::move(polygon)), m_globalToClip(globalToClip), m_zNear(zNear), m_zFar(zFar)
{
    // Reads the member, because the parameter has already been moved from.
    for (const Vec2f& corner : m_polygon)
        m_bounds.add({corner.x, corner.y, 0});
}

bool PolygonFrustum::polygonContains(double x, double y) const
{
    bool inside = false;
    for (size_t i = 0, j = m_polygon.size() - 1; i < m_polygon.size(); j = i++) {
        const Vec2f& a = m_polygon[i];
        const Vec2f& b = m_polygon[j];
        // Counts edges crossed by a ray towards +x. The unequal comparisons skip horizontal edges,
        // which keeps the divisor from zero, and count a shared corner once. For an edge from (0,
        // 0) to (2, 4) and y = 2 the crossing is at x = 1, so x = 0.5 toggles and x = 1.5 does
        // not.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (double(b.y) - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool PolygonFrustum::contains(const Vec3d<double>& global) const
{
    if (m_polygon.size() < 3)
        return false;
    const Vec4d<double> clip = m_globalToClip.transform(Vec4d<double>(global, 1));
    // Dividing by a negative w would mirror points behind the eye into the view.
    if (!(clip.w > 0))
        return false;
    const double z = clip.z / clip.w;
    return z >= -1 && z <= 1 && polygonContains(clip.x / clip.w, clip.y / clip.w);
}

bool PolygonFrustum::crossesRectangle(double left, double bottom, double right, double top) const
{
    const auto inRectangle = [&](const Vec2f& p) { return p.x > left && p.x < right && p.y > bottom && p.y < top; };
    const auto segmentsCross = [](SVec2d<double> p, SVec2d<double> q, SVec2d<double> r, SVec2d<double> s) {
        const auto side = [](SVec2d<double> a, SVec2d<double> b, SVec2d<double> c) {
            return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        };
        // Each segment's ends must lie on opposite sides of the other's line. Zero counts too, so
        // touching or collinear segments pass, which errs towards Partly.
        return side(p, q, r) * side(p, q, s) <= 0 && side(r, s, p) * side(r, s, q) <= 0;
    };
    const std::array<SVec2d<double>, 4> corners{{{left, bottom}, {right, bottom}, {right, top}, {left, top}}};
    for (size_t i = 0, j = m_polygon.size() - 1; i < m_polygon.size(); j = i++) {
        if (inRectangle(m_polygon[i]))
            return true;
        const SVec2d<double> a(m_polygon[i].x, m_polygon[i].y), b(m_polygon[j].x, m_polygon[j].y);
        for (size_t k = 0; k < 4; ++k) {
            if (segmentsCross(a, b, corners[k], corners[(k + 1) % 4]))
                return true;
        }
    }
    return false;
}

VolumeOverlap PolygonFrustum::classify(const BoundingBoxTemplate<double>& box) const
{
    if (m_polygon.size() < 3 || box.isEmpty())
        return VolumeOverlap::Outside;
    BoundingBoxTemplate<double> projected;
    bool allInFront = true, allBehind = true;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec4d<double> clip = m_globalToClip.transform(Vec4d<double>(box.getCorner(corner), 1));
        allInFront = allInFront && clip.w > 0;
        allBehind = allBehind && clip.w <= 0;
        if (clip.w > 0)
            projected.add({clip.x / clip.w, clip.y / clip.w, clip.z / clip.w});
    }
    if (allBehind)
        return VolumeOverlap::Outside;
    // With corners on both sides of w = 0 the projected bounds do not enclose the box's image.
    if (!allInFront)
        return VolumeOverlap::Partly;
    if (projected.max.z < -1 || projected.min.z > 1 || projected.max.x < m_bounds.min.x ||
        projected.min.x > m_bounds.max.x || projected.max.y < m_bounds.min.y || projected.min.y > m_bounds.max.y)
        return VolumeOverlap::Outside;
    if (projected.min.z < -1 || projected.max.z > 1)
        return VolumeOverlap::Partly;
    // One corner speaks for the whole rectangle once no polygon edge crosses it.
    const bool cornerInside = polygonContains(projected.min.x, projected.min.y);
    if (crossesRectangle(projected.min.x, projected.min.y, projected.max.x, projected.max.y))
        return VolumeOverlap::Partly;
    return cornerInside ? VolumeOverlap::Inside : VolumeOverlap::Outside;
}

} // namespace Yx
