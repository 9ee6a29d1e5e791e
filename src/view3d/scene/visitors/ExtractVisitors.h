#pragma once

#include "view3d/scene/visitors/PlacingVisitor.h"

// These copy the geometry of a subtree into plain data, in the frame that `matrix` leads to from that of the start
// node's parent; with a first level of 1, from the start node's own frame. Walk::PreAndDone, under the caller's locks.

namespace Yx3d {

/// Appends the triangles of all meshes to the caller's lists; all of their vertices, and the whole triangles whose
/// corners are among them.
class ExtractMeshVisitor : public PlacingVisitor {
public:
    ExtractMeshVisitor(std::vector<uint32_t>& indices, std::vector<Vec3f>& vertices, const Mat4f& matrix = {},
                       unsigned firstLevel = 0, unsigned maxLevel = AllLevels);

    int visit(_3Object* node) override;

private:
    void append(const _3Geometry& geometry);

    std::vector<uint32_t>& m_indices;
    std::vector<Vec3f>& m_vertices;
};

/// Records the frame and the dimensions of each pipe, sphere, cone and box.
class ExtractObjectVisitor : public PlacingVisitor {
public:
    /// The dimensions are those of FittedShape.
    struct ObjParams {
        Mat4f matrix;
        float dim1, dim2, dim3;
    };

    explicit ExtractObjectVisitor(const Mat4f& matrix = {}, unsigned firstLevel = 0, unsigned maxLevel = AllLevels)
        : PlacingVisitor(Mat4d<double>(matrix), firstLevel, maxLevel)
    {}

    int visit(_3Object* node) override;

    const std::vector<ObjParams>& getPipes() const { return m_pipes; }
    const std::vector<ObjParams>& getSpheres() const { return m_spheres; }
    const std::vector<ObjParams>& getCones() const { return m_cones; }
    const std::vector<ObjParams>& getBoxes() const { return m_boxes; }
    int getNumObjects() const;

private:
    std::vector<ObjParams>* recordsOf(FittedShape::Kind kind);

    std::vector<ObjParams> m_pipes, m_spheres, m_cones, m_boxes;
};

} // namespace Yx3d
