#include "view3d/selection/Delete3dPtVisitor.h"

#include "geometry/EarCutTriangulation.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/PlacingVisitor.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

Delete3dPtVisitor::Delete3dPtVisitor(const _3Polygon2d* polygon, OglViewer* viewer, const _3PointSet* pointSet)
{
    const auto camera = viewer ? viewer->getSceneCamera() : nullptr;
    if (!camera || !polygon)
        return;
    m_near = camera->getZNear();
    const int width = viewer->getViewSizeX(), height = viewer->getViewSizeY();

    std::vector<Vec3d<double>> corners;
    for (const auto& corner : polygon->getPolygon())
        corners.emplace_back(corner.x, corner.y, 0);
    if (corners.size() < 3)
        return;
    const Yx::EarCutTriangulation triangles(corners, false);
    if (triangles.getNumIndices() < 3)
        return;

    const auto pixelOf = [&](uint32_t index) {
        return Vec2i(int(std::lround(corners[index].x)), int(std::lround(corners[index].y)));
    };
    const auto& indices = triangles.getIndices();
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const uint32_t a = indices[first], b = indices[first + 1], c = indices[first + 2];
        for (const auto& [from, to] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) {
            const ClippingPlane plane = camera->calcClippingPlane(pixelOf(from), pixelOf(to), width, height);
            m_planes.push_back({plane.normal, plane.distance});
        }
    }
    m_localToCamera = Mat4f(gatherTrafoOut(pointSet)) * camera->getMatOut();
}

bool Delete3dPtVisitor::isInsideSomePrism(const Vec3f& q) const
{
    const auto below = [&q](const Plane& plane) { return plane.normal.dot(q) - plane.distance < 0; };
    for (const Plane* triangle = m_planes.data(); triangle != m_planes.data() + m_planes.size(); triangle += 3) {
        if (below(triangle[0]) && below(triangle[1]) && below(triangle[2]))
            return true;
    }
    return false;
}

void Delete3dPtVisitor::deletePoint(const Yx::ScanPt& point)
{
    DeletePtVisitor::visit(point);
    ++m_numDeleted;
}

int Delete3dPtVisitor::visit(const Yx::ScanPt& point)
{
    const Vec3f q = toCamera(point.position);
    // At or behind the near plane nothing is deleted.
    if (q.z < -m_near && isInsideSomePrism(q))
        deletePoint(point);
    return Visit::Continue;
}

int DeleteOutsideSel3dPtVisitor::visit(const Yx::ScanPt& point)
{
    if (hasTriangles() && !isInsideSomePrism(toCamera(point.position)))
        deletePoint(point);
    return Visit::Continue;
}

} // namespace Yx3d
