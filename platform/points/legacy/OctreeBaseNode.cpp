/*
 * Builds an octree from the leaves upwards and walks it to gather nodes for drawing and editing.
 * Boxes and point counts grow as children are added, and the walks test those boxes against a
 * filter so that a hidden subtree is dropped at its top node.
 */
#include "points/legacy/OctreeBaseNode.h"

#include "points/legacy/OctVisibilityFilter.h"
#include "points/legacy/OctreeLeaf.h"

#include <bit>

namespace Yx {

OctreePath OctreePath::child(unsigned octant) const
{
    OctreePath path;
    path.m_code = m_code << 3 | octant;
    return path;
}

unsigned OctreePath::getDepth() const
{
    // The root's leading 1 marks where the steps begin, so a node at depth d has 3d + 1 bits.
    // Octant 5 of the root has the code 1 << 3 | 5 = 13, which is 4 bits wide, and 4 / 3 = 1.
    return unsigned(std::bit_width(m_code)) / 3;
}

String OctreePath::toString() const
{
    std::string text = "R";
    for (unsigned step = getDepth(); step-- > 0;)
        text += char('0' + (m_code >> 3 * step & 7));
    return text;
}

uint64_t OctreeBaseNode::getNumValidPoints() const
{
    uint64_t valid = m_numPoints;
    for (const auto& child : m_children)
        valid -= child->getNumPoints() - child->getNumValidPoints();
    return valid;
}

void OctreeBaseNode::addChild(SmartPtr<OctreeBaseNode> child)
{
    // Box and count are copied now, so points added to the child later would be missing here.
    m_box.add(child->m_box);
    m_numPoints += child->m_numPoints;
    m_children.push_back(std::move(child));
}

bool OctreeBaseNode::isVisible(const OctVisibilityFilter& filter) const
{
    return filter.getBoxVisibility(m_box) != BoxVisibility::Hidden;
}

void OctreeBaseNode::collectLeaves(std::vector<OctreeLeaf*>& leaves)
{
    if (auto* leaf = dynamicCast<OctreeLeaf>(this))
        leaves.push_back(leaf);
    for (const auto& child : m_children)
        child->collectLeaves(leaves);
}

void OctreeBaseNode::collectVisibleLeaves(const OctVisibilityFilter& filter, std::vector<OctreeLeaf*>& leaves)
{
    const BoxVisibility visibility = filter.getBoxVisibility(m_box);
    if (visibility == BoxVisibility::Hidden)
        return;
    // A partly visible node without children cannot be split further, so it is taken whole.
    if (visibility == BoxVisibility::Visible || m_children.empty())
        return collectLeaves(leaves);
    for (const auto& child : m_children)
        child->collectVisibleLeaves(filter, leaves);
}

void OctreeBaseNode::collectInnerNodes(const OctVisibilityFilter& filter, std::vector<OctreeBaseNode*>& nodes)
{
    if (m_children.empty() || !isVisible(filter))
        return;
    nodes.push_back(this);
    for (const auto& child : m_children)
        child->collectInnerNodes(filter, nodes);
}

} // namespace Yx
