#pragma once

#include "view3d/mesh/_3Mesh.h"

namespace Yx3d {

/// Shows a triangle that the user picks point by point: a translucent face once there are three, its outline, and a
/// round marker on every point. In the frame of the scene's root. It also carries a picked plane's point, normal and
/// centre to the actions that use them. Fed on the UI thread, drawn on the render thread.
class _3TriangleAlign : public _3Mesh {
    KW_CLASS(_3TriangleAlign, _3Mesh)
public:
    const std::vector<Vec3f>& getTriangle() const { return m_triangle; }
    void addPoint(const Vec3f& point) { m_triangle.push_back(point); }
    void clearPoints() { m_triangle.clear(); }
    Vec3f getBarycenter() const { return m_barycenter; }
    void setBarycenter(const Vec3f& barycenter) { m_barycenter = barycenter; }
    Vec3f getNormal() const { return m_normal; }
    void setNormal(const Vec3f& normal) { m_normal = normal; }

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo&) override { return 0; }
    bool isTransparent() const override { return true; }
    /// A pick on the triangle is a pick of the triangle.
    _3Object* matchPickResult(_3Object* picked, unsigned index) override;

private:
    std::vector<Vec3f> m_triangle;
    Vec3f m_barycenter, m_normal;
};

} // namespace Yx3d
