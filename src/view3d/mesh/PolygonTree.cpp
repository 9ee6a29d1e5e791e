/*
 * Sorts the triangles of a mesh into a binary tree of bounding boxes and answers distance queries
 * by skipping whole subtrees. `build` numbers the triangles and hands them to `buildFrom`, which
 * lets `split` divide a node until it has to stay a leaf. The two queries and the debug view share
 * one walk, `walkDepthFirst`, and differ in the visitor that tells it whether to go below a node.
 * Nodes store triangle numbers, not corners, so the mesh's index and vertex buffers are read again
 * on each lookup.
 */
#include "view3d/mesh/PolygonTree.h"

#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Transform.h"

#include <numeric>

namespace Yx3d {
namespace {

/// Farther leaves are not found: the square of 1e4.
constexpr float FarthestLeaf = 1e8f;

Vec3f vertexOf(const _3TriangleMesh& mesh, int triangle, int corner)
{
    return mesh.vertices()[mesh.indices()[3 * size_t(triangle) + size_t(corner)]];
}

int longestAxis(const Vec3f& extent)
{
    // Ties go to the later axis: an extent of (2, 2, 1) gives 1, and (2, 2, 2) gives 2.
    if (extent.x > extent.y && extent.x > extent.z)
        return 0;
    return extent.y > extent.z ? 1 : 2;
}

} // namespace

PolygonTree::~PolygonTree()
{
    // A tree can be as deep as it has triangles, so it is taken apart without recursion.
    std::vector<SmartPtr<PolygonTree>> pending;
    for (auto& child : m_children)
        pending.push_back(std::move(child));
    while (!pending.empty()) {
        SmartPtr<PolygonTree> node = std::move(pending.back());
        pending.pop_back();
        // At a count of 1 this is the last reference, so the children are moved out first and the
        // node's own destructor finds nothing to descend into. A node held elsewhere keeps its
        // children.
        if (node && node->getRefCount() == 1) {
            for (auto& child : node->m_children)
                pending.push_back(std::move(child));
        }
    }
}

void PolygonTree::build()
{
    if (!m_mesh || m_children[0])
        return;
    std::vector<int> all(size_t(m_mesh->getTriangleCount()));
    std::iota(all.begin(), all.end(), 0);
    buildFrom(std::move(all));
}

void PolygonTree::buildFrom(std::vector<int> triangles)
{
    struct Work {
        PolygonTree* node;
        std::vector<int> triangles;
    };
    std::vector<Work> pending;
    pending.push_back({this, std::move(triangles)});
    while (!pending.empty()) {
        Work work = std::move(pending.back());
        pending.pop_back();
        // The parent's `m_children` owns the node, so the plain pointer stays good while its entry
        // waits.
        PolygonTree& node = *work.node;
        node.m_box.clear();
        for (const int triangle : work.triangles) {
            for (int corner = 0; corner < 3; ++corner)
                node.m_box.add(vertexOf(*m_mesh, triangle, corner));
        }
        std::vector<int> below, above;
        node.m_triangles = std::move(work.triangles);
        // `split` reads the node's box and triangles, so both are set before it is asked.
        if (node.m_triangles.size() < LeafSize || !node.split(below, above))
            continue;
        // `isLeaf` goes by whether this list is empty, so an inner node must not keep its
        // triangles.
        node.m_triangles.clear();
        for (int index = 0; index < 2; ++index)
            node.m_children[index] = make<PolygonTree>(m_mesh);
        pending.push_back({node.m_children[1], std::move(above)});
        pending.push_back({node.m_children[0], std::move(below)});
    }
}

bool PolygonTree::split(std::vector<int>& below, std::vector<int>& above) const
{
    const int axis = longestAxis(m_box.max - m_box.min);
    const float middle = (m_box.min[axis] + m_box.max[axis]) * 0.5f;
    // With a box from 0 to 10 along the axis, `middle` is 5: a triangle with corners at 4, 5 and 5
    // goes below, and one with 4, 5 and 6 into both lists.
    for (const int triangle : m_triangles) {
        bool isBelow = false, isAbove = false;
        for (int corner = 0; corner < 3; ++corner) {
            const float coordinate = vertexOf(*m_mesh, triangle, corner)[axis];
            isBelow |= coordinate <= middle;
            // A coordinate that is not a number counts above.
            isAbove |= !(coordinate <= middle);
        }
        if (isBelow)
            below.push_back(triangle);
        if (isAbove)
            above.push_back(triangle);
    }
    const size_t count = m_triangles.size();
    // Both children must be smaller than their parent, or `buildFrom` would not end. Of 12
    // triangles, 8 below and 7 above will do, 3 being in both; 12 below and 3 above will not.
    return !below.empty() && !above.empty() && below.size() < count && above.size() < count;
}

template <class Visit>
void PolygonTree::walkDepthFirst(const Visit& visit) const
{
    std::vector<const PolygonTree*> pending{this};
    while (!pending.empty()) {
        const PolygonTree* node = pending.back();
        pending.pop_back();
        if (!visit(*node))
            continue;
        // The stack gives back the last one pushed, so child 1 goes in before child 0.
        for (int index = 1; index >= 0; --index) {
            if (node->m_children[index])
                pending.push_back(node->m_children[index]);
        }
    }
}

void PolygonTree::intersectSphere(std::vector<int>& out, const Vec3f& centre, float radiusSquared) const
{
    if (m_box.isEmpty())
        return;
    walkDepthFirst([&](const PolygonTree& node) {
        // The negated comparison also skips the node when the radius or the distance is not a
        // number.
        if (node.m_box.isEmpty() || !(radiusSquared >= node.m_box.squaredDistance(centre)))
            return false;
        // Leaves are taken whole without testing their triangles, so the result is a list of
        // candidates, some of which may lie beyond the radius.
        out.insert(out.end(), node.m_triangles.begin(), node.m_triangles.end());
        return true;
    });
    // A straddling triangle sits in several leaves, and `unique` drops neighbouring repeats alone,
    // hence the sort. Entries the caller already had in `out` are sorted in with the rest.
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

PolygonTree* PolygonTree::findNearestLeaf(const Vec3f& point) const
{
    float best = FarthestLeaf;
    const PolygonTree* nearest = nullptr;
    walkDepthFirst([&](const PolygonTree& node) {
        // A child's triangles all come from its parent, so its box lies within the parent's and
        // cannot be nearer.
        const float distance = node.m_box.squaredDistance(point);
        // No leaf below a box that is no nearer than the best could replace it.
        if (!(distance < best))
            return false;
        if (node.isLeaf()) {
            best = distance;
            nearest = &node;
        }
        return !node.isLeaf();
    });
    return const_cast<PolygonTree*>(nearest);
}

void PolygonTree::buildDebugObjects(_3Transform* parent) const
{
    if (!parent || !m_mesh)
        return;
    walkDepthFirst([&](const PolygonTree& node) {
        if (!node.isLeaf())
            return true;
        MeshArrays leaf;
        for (const int triangle : node.m_triangles) {
            // Triangles share no vertices here, so each can carry its own flat normal. For (0, 0,
            // 0), (1, 0, 0), (0, 1, 0) the cross product is (0, 0, -1), which the minus turns into
            // (0, 0, 1).
            const Vec3f corners[] = {vertexOf(*m_mesh, triangle, 0), vertexOf(*m_mesh, triangle, 1),
                                     vertexOf(*m_mesh, triangle, 2)};
            // Counter-clockwise in index order; a triangle without an area gets (-1, 0, 0).
            const Vec3f normal = -(corners[0] - corners[1]).cross(corners[2] - corners[1]).normalized();
            for (const Vec3f& corner : corners)
                leaf.addVertex(corner, normal, {});
            leaf.addTriangle(uint32_t(leaf.vertices.size() - 3), uint32_t(leaf.vertices.size() - 2),
                             uint32_t(leaf.vertices.size() - 1));
        }
        const auto geometry = leaf.toGeometry();
        geometry->setBBox(node.m_box);
        geometry->setCullingMode(CullingMode::None);
        const auto mesh = make<_3Mesh>();
        mesh->getGeoContainer()->setGeometry(geometry);
        // Each its own, so that one can be coloured apart from the others.
        mesh->getGeoContainer()->setAppearance(_3Appearance::withColor({0.5f, 0.5f, 0.5f}));
        mesh->setVisible(true);
        mesh->setHighlighted(true);
        parent->addChild(mesh);
        return false;
    });
}

} // namespace Yx3d
