#pragma once

#include "view3d/pointcloud/kernels/OctreeVisibilityContext.h"

#include <span>

namespace Yx3d {

/// The camera of one pass, in octree units. Camera coordinates run right, down and forward from the eye.
struct TileViewParams {
    TileViewParams(const OctreeVisibilityContext& context, double octreeScale);

    Vec3d<double> directionToCamera(const Vec3d<double>& d) const { return {axisX.dot(d), axisY.dot(d), axisZ.dot(d)}; }
    Vec3d<double> directionToOctree(const Vec3d<double>& d) const { return axisX * d.x + axisY * d.y + axisZ * d.z; }
    Vec3d<double> pointToCamera(const Vec3d<double>& p) const { return directionToCamera(p - eye); }
    double pixelsPerUnit(double depth) const { return perspective ? focalLength / depth : inverseOrthoScale; }

    bool perspective;
    Vec3d<double> eye, axisX, axisY, axisZ;
    double nearDistance, farDistance;
    double focalLength, orthoScale, inverseOrthoScale;
    double halfWidth, halfHeight; ///< Where the viewing axis meets the viewport.
    int pointSize;
    double scale; ///< World units per octree unit.
    /// From the centre of a node of edge 1 to its corners, which are numbered like its children.
    std::array<Vec3d<double>, 8> cornerOffsets;

private:
    void computeCornerOffsets();
};

/// A plane in camera coordinates against which nodes are tested with one dot product.
struct CullPlane {
    CullPlane() = default;
    /// The outside is where normal · p + offset is above 0.
    CullPlane(const TileViewParams& view, const Vec3d<double>& normal, double offset);

    Vec3d<double> normal;
    double offset = 0;
    double reach = 0; ///< How far a node of edge 1 extends from its centre along the normal.
};

/// The tests that a node still needs. Children inherit the mask, so most deep nodes need none.
using CullMask = uint8_t;
namespace Cull {
enum : CullMask { Sides = 0x0F, AllPlanes = 0x3F, ClippingBoxes = 0x40, Outside = 0xFF };
}

/// Six planes that enclose a convex volume; bit i of a mask stands for plane i.
using CullVolume = std::array<CullPlane, 6>;

/// Returns `mask` without the planes that the node lies wholly inside of, or `Cull::Outside`.
inline CullMask testVolume(const CullVolume& planes, const Vec3d<double>& centre, double edge, CullMask mask)
{
    for (unsigned pending = mask & Cull::AllPlanes; pending != 0; pending &= pending - 1) {
        const int index = std::countr_zero(pending);
        const CullPlane& plane = planes[index];
        const double distance = plane.normal.dot(centre) + plane.offset, reach = plane.reach * edge;
        if (distance > reach)
            return Cull::Outside;
        if (distance <= -reach)
            mask &= ~(1u << index);
    }
    return mask;
}

/// The frustum of a tile, widened by half a point: its left, top, right, bottom, near and far planes.
CullVolume computeTilePlanes(const TileViewParams& view, const Rect& tile);

/// A clipping box in camera coordinates.
struct ClipPlaneSet {
    ClipPlaneSet(const TileViewParams& view, const ClippingBoxRecord& box);

    CullVolume faces;
    bool keepsInside;
};

/// How a node lies to one box: the mask of the faces that it straddles, or one of the named states.
using ClipState = uint8_t;
namespace Clip {
enum : ClipState { Inside = 0, Untested = Cull::AllPlanes, Outside = 0x40, Irrelevant = 0x80 };
}

struct ClipVerdict {
    bool visible = true; ///< Some of the node may show.
    bool decided = true; ///< The same holds for all of it.
};

/// Derives a node's state for each box from that of its parent.
ClipVerdict testClippingBoxes(std::span<const ClipPlaneSet> boxes, const ClipState* parentStates, ClipState* states,
                              const Vec3d<double>& centre, double edge);

} // namespace Yx3d
