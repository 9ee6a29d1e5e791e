#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class PolygonTree;

/// Finds the point of a surface nearest to a query point: of a box, a closed pipe, a closed cone or a sphere in its
/// own frame, which has the origin at the centre and the axis along y; or of a mesh through its PolygonTree.
/// Each search answers true and sets the nearest point, or answers false and leaves it as it was. One thread at a time.
class NearestPointOnObject : public BaseNode {
    KW_CLASS(NearestPointOnObject, BaseNode)
public:
    NearestPointOnObject() = default;
    explicit NearestPointOnObject(const Vec3f& query) : m_query(query) {}

    void setPoint(const Vec3f& query) { m_query = query; }
    const Vec3f& getNearestPoint() const { return m_nearest; }

    /// A side of 0 is a flat box; a negative one fails.
    bool findNearestPointOnBox(const Vec3f& size);
    /// The base is a disc at y = -length/2, the apex at +length/2.
    bool findNearestPointOnCone(float radius, float length);
    bool findNearestPointOnPipe(float radius, float length);
    /// A query at the centre gives (radius, 0, 0).
    bool findNearestPointOnSphere(float radius);
    /// Fails for a tree without a mesh, or a mesh with fewer than 3 vertices or no triangle.
    bool findNearestPointOnMesh(const PolygonTree* tree);

private:
    /// Of the mesh's triangle; `direction` is what leads from the query to it, and `distance` is signed.
    void measureTriangle(const Vec3f (&corners)[3], float& distance, Vec3f& direction) const;
    /// Of a triangle without an area: the nearest of its corners and of its edges that have a length.
    Vec3f nearestOnDegenerate(const Vec3f (&corners)[3]) const;

    Vec3f m_nearest;
    Vec3f m_query;
};

} // namespace Yx3d
