#pragma once

#include "base/Mat4d.h"
#include "points/scan/ScanPtVisitor.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class OglViewer;
class _3PointSet;
class _3Polygon2d;

/// Deletes the points of one scan that lie inside a polygon on the screen, as the view's camera sees them now, and in
/// front of its near plane. The polygon is cut into triangles; each edge is a side plane of the triangle's prism. A
/// point on a side plane is outside. Built under the model lock; visits on the thread that walks the scan.
class Delete3dPtVisitor : public Yx::DeletePtVisitor {
public:
    Delete3dPtVisitor(const _3Polygon2d* polygon, OglViewer* viewer, const _3PointSet* pointSet);

    int visit(const Yx::ScanPt& point) override;
    /// Never deleted: it only tells whether the user has stopped the run.
    int visitDouble(const Yx::ScanPtD& point) override;
    int getNumDeleted() const { return m_numDeleted; }

    // Blocks of points that lie wholly inside one prism, or clear of all of them, are decided at once.
    bool classifiesBlocks() const override { return true; }
    Block classifyBlock(const BlockBox& box) const override;
    int visitWhole(const Yx::ScanPt& point) override;
    int visitWholeColumn(Vec2i first, std::span<const Yx::ScanPt> cells) override;
    /// Without one (too few corners, a failed cut, no camera) no point is inside.
    bool hasTriangles() const { return !m_planes.empty(); }

protected:
    /// Where a box lies against the prisms and the near plane, as far as a point's test can tell it apart.
    struct BoxPlacement {
        bool insideOnePrism = false, outsideAllPrisms = false;
        bool beforeNear = false, beyondNear = false; ///< Wholly in front of the near plane, or wholly not.
    };
    BoxPlacement place(const BlockBox& box) const;

    Vec3f toCamera(const Vec3f& local) const { return m_localToCamera.transformPoint(local); }
    bool isInsideSomePrism(const Vec3f& inCamera) const;
    void deletePoint(const Yx::ScanPt& point);

    float m_near = 0;

private:
    struct Plane {
        Vec3f normal;
        float distance;
    };
    /// A side in the scan's frame, a · p + b, for whole blocks.
    struct LocalPlane {
        Vec3d<double> normal;
        double offset = 0;
    };
    LocalPlane toLocal(const Vec3f& normal, float distance) const;

    std::vector<Plane> m_planes; ///< Three for each triangle, in camera coordinates.
    Mat4f m_localToCamera;
    std::vector<LocalPlane> m_localPlanes; ///< The same sides.
    LocalPlane m_nearPlane;
    double m_scale = 1; ///< Of the coordinates, for the margin of a box.
    int m_numDeleted = 0;
};

/// Deletes the points of a scan outside the polygon's prisms. Without a triangle it deletes nothing.
class DeleteOutsideSel3dPtVisitor : public Delete3dPtVisitor {
public:
    using Delete3dPtVisitor::Delete3dPtVisitor;

    int visit(const Yx::ScanPt& point) override;
    Block classifyBlock(const BlockBox& box) const override;
};

} // namespace Yx3d
