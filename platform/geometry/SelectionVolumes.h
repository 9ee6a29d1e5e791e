#pragma once

#include "base/Mat4d.h"
#include "geometry/Box.h"

#include <vector>

namespace Yx {

/// How much of a box lies in a volume.
enum class VolumeOverlap { Outside, Partly, Inside };

/// A volume swept by a chain of points. Built on one thread, then immutable, so any thread may test it.
class SelectionPath {
public:
    virtual ~SelectionPath() = default;

    void clearPath() { m_points.clear(), m_finished = false; }
    void addPathPoint(const Vec3f& point) { m_points.emplace_back(point); }
    /// For points that a float cannot hold exactly, such as map coordinates.
    void addPathPoint(const Vec3d<double>& point) { m_points.push_back(point); }
    bool isEmpty() const { return m_points.empty(); }
    /// Ends the stroke; nothing is added after it.
    void finishPath() { m_finished = true; }
    bool isFinished() const { return m_finished; }
    const std::vector<Vec3d<double>>& getPoints() const { return m_points; }

    virtual bool containsPoint(const Vec3d<double>& point) const = 0;
    /// Conservative: Inside and Outside are sure, Partly may be either.
    virtual VolumeOverlap classify(const BoundingBoxTemplate<double>& box) const = 0;

protected:
    std::vector<Vec3d<double>> m_points;
    bool m_finished = false;
};

/// Spheres of one radius around each point, and the cylinders between neighbours: all points within the radius of
/// the straight segments from one centre to the next.
class BrushSelectionPath : public SelectionPath {
public:
    explicit BrushSelectionPath(float radius) : m_radius(radius) {}

    float getRadius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }

    bool containsPoint(const Vec3d<double>& point) const override;
    bool containsPoint(const Vec3f& point) const { return containsPoint(Vec3d<double>(point)); }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& box) const override;

    /// A new path, moved by the rigid `transform`; the radius stays.
    [[nodiscard]] BrushSelectionPath transformPath(const Mat4d<double>& transform) const;

private:
    /// The least distance of the point to the path; infinite for an empty one.
    double distanceTo(const Vec3d<double>& point, size_t* nearestSegment = nullptr) const;
    double distanceToSegment(const Vec3d<double>& point, size_t segment) const;

    float m_radius;
};

/// What a polygon on the screen covers of the space between the near and the far plane. A point counts when its
/// projection lies inside the polygon, which may be concave; fewer than three corners cover nothing.
class PolygonFrustum {
public:
    PolygonFrustum() = default;
    /// The polygon is in normalised device coordinates of `viewProjection`, which maps the scene's local frame to
    /// clip space; `localToGlobal` maps that frame to the global one, in which the frustum is tested.
    PolygonFrustum(std::vector<Vec2f> polygon, const Mat4d<float>& viewProjection, const Mat4d<double>& localToGlobal,
                   bool closed, double zNear, double zFar);
    /// The same in double precision, as it is kept.
    PolygonFrustum(std::vector<Vec2f> polygon, const Mat4d<double>& globalToClip, double zNear, double zFar);

    const std::vector<Vec2f>& getPolygon() const { return m_polygon; }
    const Mat4d<double>& getGlobalToClip() const { return m_globalToClip; }
    double getZNear() const { return m_zNear; }
    double getZFar() const { return m_zFar; }

    bool contains(const Vec3d<double>& global) const;
    VolumeOverlap classify(const BoundingBoxTemplate<double>& box) const;

private:
    bool polygonContains(double x, double y) const;
    bool crossesRectangle(double left, double bottom, double right, double top) const;

    std::vector<Vec2f> m_polygon;
    Mat4d<double> m_globalToClip;
    double m_zNear = 0, m_zFar = 0;
    BoundingBoxTemplate<double> m_bounds; ///< Of the polygon, z unused.
};

} // namespace Yx
