#pragma once

#include "view3d/mesh/_3TriangleMesh.h"

namespace Yx3d {

class _3Transform;

/// A tree of boxes over the triangles of one _3TriangleMesh, which prunes distance queries. Each inner node splits
/// its triangles at the middle of its box's longest side; one that straddles the split goes to both children, and a
/// node whose triangles no split separates becomes a leaf. The mesh is shared, not copied: changing it after `build`
/// leaves the tree stale. Built once, then only read; any thread.
class PolygonTree : public BaseNode {
    KW_CLASS(PolygonTree, BaseNode)
public:
    /// Fewer triangles than this always make a leaf.
    static constexpr size_t LeafSize = 10;

    explicit PolygonTree(_3TriangleMesh* mesh) : m_mesh(mesh) {}
    ~PolygonTree() override;

    /// Does nothing without a mesh, or when the tree has been built.
    void build();

    _3TriangleMesh* getMesh() const { return m_mesh; }
    const Yx::Box& getBBox() const { return m_box; }
    /// Empty for an inner node.
    const std::vector<int>& getTriangles() const { return m_triangles; }
    PolygonTree* getChild(int index) const { return m_children[index]; }
    bool isLeaf() const { return !m_triangles.empty(); }

    /// Adds to `out` the triangles of every leaf whose box lies within the distance whose square is
    /// `radiusSquared`, and sorts it without repetitions. An empty tree leaves `out` as it is.
    void intersectSphere(std::vector<int>& out, const Vec3f& centre, float radiusSquared) const;
    /// The leaf whose box is nearest, the first in depth-first order on a tie. Null when none lies within 1e4.
    PolygonTree* findNearestLeaf(const Vec3f& point) const;

    /// For a look at the tree: a grey mesh of each leaf's triangles under `parent`, shown and highlighted.
    void buildDebugObjects(_3Transform* parent) const;

private:
    void buildFrom(std::vector<int> triangles);
    /// Into the triangles at or below the split, and those above it; or false where they do not separate.
    bool split(std::vector<int>& below, std::vector<int>& above) const;
    /// Child 0 first.
    template <class Visit>
    void walkDepthFirst(const Visit& visit) const;

    Yx::Box m_box;
    std::vector<int> m_triangles;
    SmartPtr<PolygonTree> m_children[2];
    SmartPtr<_3TriangleMesh> m_mesh;
};

} // namespace Yx3d
