/*
 * Tests scan points against the prisms that a screen polygon's triangles span from the camera, and
 * deletes those inside or, in the derived class, those outside. The constructor does all the
 * camera work once: it keeps the side planes in camera coordinates for single points and in the
 * scan's frame, in double, for boxes. Whole blocks are classified first, and only undecided ones
 * need the test of each point. Both ways add to one count of deleted points, and the block answer
 * has to agree with what the point test would say.
 */
#include "view3d/selection/Delete3dPtVisitor.h"

#include "geometry/EarCutTriangulation.h"
#include "model/AppInterface.h"

#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/PlacingVisitor.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/OglViewer.h"
#include <cmath>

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
    // Triangle k owns planes 3k to 3k + 2, a grouping that the later loops rely on. A
    // quadrilateral cut into two triangles gives six planes.
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const uint32_t a = indices[first], b = indices[first + 1], c = indices[first + 2];
        for (const auto& [from, to] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) {
            const ClippingPlane plane = camera->calcClippingPlane(pixelOf(from), pixelOf(to), width, height);
            m_planes.push_back({plane.normal, plane.distance});
        }
    }
    // Has to be set before the calls of toLocal, which read it. Points are row vectors here, so
    // the scan's own transform comes first and the camera's second.
    m_localToCamera = Mat4f(gatherTrafoOut(pointSet)) * camera->getMatOut();
    for (const Plane& plane : m_planes)
        m_localPlanes.push_back(toLocal(plane.normal, plane.distance));
    // The camera looks along negative z, so this plane's value is z + near and is negative in
    // front. With a near distance of 0.5, a point at z = -2 gives -1.5.
    m_nearPlane = toLocal({0, 0, 1}, -m_near);
    m_scale =
        1 + std::max({std::abs(m_localToCamera[12]), std::abs(m_localToCamera[13]), std::abs(m_localToCamera[14])});
}

// A point is inside a prism when it is strictly below all three sides; a value of exactly 0 counts
// as outside. The first prism that holds it ends the search.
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

Delete3dPtVisitor::LocalPlane Delete3dPtVisitor::toLocal(const Vec3f& normal, float distance) const
{
    // n · (p M) − d, written as a · p + b for a point p of the scan.
    const Mat4d<double> matrix(m_localToCamera);
    LocalPlane plane;
    plane.offset = -double(distance);
    for (int j = 0; j < 3; ++j) {
        // Each component of the normal takes one row of the matrix, and the translation in
        // elements 12 to 14 goes into the offset. A box can thus be tested in the scan's frame
        // without transforming its corners.
        plane.normal.x += matrix[j] * normal[j];
        plane.normal.y += matrix[4 + j] * normal[j];
        plane.normal.z += matrix[8 + j] * normal[j];
        plane.offset += matrix[12 + j] * normal[j];
    }
    return plane;
}

Delete3dPtVisitor::BoxPlacement Delete3dPtVisitor::place(const BlockBox& box) const
{
    BoxPlacement placement;
    // With every flag false a caller can conclude nothing about the box.
    if (m_localPlanes.empty())
        return placement;
    const Vec3d<double> centre(box.getCenter()), half(box.getSize() / 2);
    // A point's own test in single precision can be a few units in the last place off. A box counts as inside or
    // outside only by a margin well beyond that, and is otherwise tested point by point.
    const double margin = 1e-4 * (m_scale + std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z),
                                                      std::abs(box.max.x), std::abs(box.max.y), std::abs(box.max.z)}));
    const auto range = [&](const LocalPlane& plane) {
        const double middle = plane.normal.dot(centre) + plane.offset;
        // Half the box's extent along the normal, which spares testing eight corners. A normal
        // (0.6, 0.8, 0) and half sizes (1, 2, 3) give 0.6 + 1.6 = 2.2; with a middle of -3 the
        // values run from -5.2 to -0.8.
        const double reach =
            std::abs(plane.normal.x) * half.x + std::abs(plane.normal.y) * half.y + std::abs(plane.normal.z) * half.z;
        return std::pair(middle - reach, middle + reach);
    };
    const auto [nearest, farthest] = range(m_nearPlane);
    placement.beforeNear = farthest < -margin;
    placement.beyondNear = nearest > margin;
    placement.outsideAllPrisms = true;
    for (size_t first = 0; first < m_localPlanes.size(); first += 3) {
        bool inside = true, outside = false;
        for (size_t side = first; side < first + 3; ++side) {
            const auto [low, high] = range(m_localPlanes[side]);
            inside = inside && high < -margin;
            // Lying wholly beyond a single side is enough to be outside the prism. A box that
            // misses the prism without clearing one side is left undecided, which costs time but
            // not correctness.
            outside = outside || low > margin;
        }
        // One prism has to hold the whole box. A box across the shared edge of two triangles is
        // tested point by point, even when the two together cover it.
        placement.insideOnePrism = placement.insideOnePrism || inside;
        placement.outsideAllPrisms = placement.outsideAllPrisms && outside;
    }
    return placement;
}

Yx::ScanPtVisitor::Block Delete3dPtVisitor::classifyBlock(const BlockBox& box) const
{
    if (m_planes.empty())
        return Block::NoPoint;
    const BoxPlacement placement = place(box);
    if (placement.beyondNear || placement.outsideAllPrisms)
        return Block::NoPoint;
    // Both conditions are needed, as in visit: a box inside a prism that crosses the near plane
    // still has points to keep.
    return placement.beforeNear && placement.insideOnePrism ? Block::AllPoints : Block::EachPoint;
}

int Delete3dPtVisitor::visitWhole(const Yx::ScanPt& point)
{
    deletePoint(point);
    return Visit::Continue;
}

int Delete3dPtVisitor::visitWholeColumn(Vec2i first, std::span<const Yx::ScanPt> cells)
{
    // The count grows by what noteColumn returns, not by the number of cells passed in.
    m_numDeleted += noteColumn(first, cells);
    return Visit::Continue;
}

Yx::ScanPtVisitor::Block DeleteOutsideSel3dPtVisitor::classifyBlock(const BlockBox& box) const
{
    if (!hasTriangles())
        return Block::NoPoint;
    // The near plane plays no part here, because this class's visit does not test it either.
    const BoxPlacement placement = place(box);
    if (placement.insideOnePrism)
        return Block::NoPoint;
    return placement.outsideAllPrisms ? Block::AllPoints : Block::EachPoint;
}

int Delete3dPtVisitor::visitDouble(const Yx::ScanPtD&)
{
    return Yx::ProgressBar::isOperationSkipped() ? Visit::Stop : Visit::Continue;
}

int DeleteOutsideSel3dPtVisitor::visit(const Yx::ScanPt& point)
{
    // Without triangles no point is inside a prism, so lacking the first test every point of the
    // scan would be deleted.
    if (hasTriangles() && !isInsideSomePrism(toCamera(point.position)))
        deletePoint(point);
    return Visit::Continue;
}

} // namespace Yx3d
