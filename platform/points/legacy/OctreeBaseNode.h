#pragma once

#include "base/BaseNode.h"
#include "base/String.h"
#include "geometry/Box.h"

#include <vector>

namespace Yx {

class OctreeLeaf;
class OctVisibilityFilter;

/// The octants that lead from the root to a node.
class OctreePath {
public:
    static constexpr unsigned MaxDepth = 21;

    [[nodiscard]] OctreePath child(unsigned octant) const;
    unsigned getDepth() const;
    /// Unique within a tree; the root has 1.
    uint64_t getCode() const { return m_code; }
    /// "R" and one digit for each step.
    String toString() const;

private:
    uint64_t m_code = 1;
};

/// A node of an octree of leaves, or the root of a chunked octree, which shows no children here.
/// Its shape never changes once it is built, so any thread may walk it. Boxes are in the database's frame.
class OctreeBaseNode : public BaseNode {
    KW_CLASS(OctreeBaseNode, BaseNode)
public:
    /// Where a node stands in its tree.
    struct Place {
        const OctreeBaseNode* root = nullptr; ///< Null for the root itself.
        OctreePath path;
        double size = 0; ///< The edge of the cubic cell.
    };

    OctreeBaseNode() = default;
    explicit OctreeBaseNode(const Place& place) : m_place(place) {}
    OctreeBaseNode(const Place& place, const BoundingBoxTemplate<double>& box, uint64_t numPoints)
        : m_place(place), m_box(box), m_numPoints(numPoints)
    {}

    /// Around the points, which seldom fill the cell.
    const BoundingBoxTemplate<double>& getBoundingBox() const { return m_box; }
    double getNodeSize() const { return m_place.size; }
    const OctreePath& getPath() const { return m_place.path; }
    uint64_t getNodeID() const { return m_place.path.getCode(); }
    const OctreeBaseNode* getRootNode() const { return m_place.root ? m_place.root : this; }
    unsigned getDepth() const { return m_place.path.getDepth(); }

    /// All points at and below this node, deleted ones too.
    uint64_t getNumPoints() const { return m_numPoints; }
    /// The points that are not deleted.
    virtual uint64_t getNumValidPoints() const;
    /// Points for each square metre of a face of the cell. Stray points make for very low values.
    double getDensity() const { return m_place.size > 0 ? double(m_numPoints) / (m_place.size * m_place.size) : 0; }

    const std::vector<SmartPtr<OctreeBaseNode>>& getChildren() const { return m_children; }
    /// For the builder, once the child is complete.
    void addChild(SmartPtr<OctreeBaseNode> child);

    bool isVisible(const OctVisibilityFilter& filter) const;

    /// These three append; the pointers live as long as the root.
    void collectLeaves(std::vector<OctreeLeaf*>& leaves);
    void collectVisibleLeaves(const OctVisibilityFilter& filter, std::vector<OctreeLeaf*>& leaves);
    void collectInnerNodes(const OctVisibilityFilter& filter, std::vector<OctreeBaseNode*>& nodes);

private:
    Place m_place;
    BoundingBoxTemplate<double> m_box;
    uint64_t m_numPoints = 0;
    std::vector<SmartPtr<OctreeBaseNode>> m_children;
};

/// Lists the leaves below a node.
struct CollectLeafNodesVisitor {
    std::vector<OctreeLeaf*> leaves;

    void run(OctreeBaseNode& root) { root.collectLeaves(leaves); }
};

} // namespace Yx
