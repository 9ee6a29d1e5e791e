/*
 * Computes where nodes stand, either by climbing from one node to its root or by keeping a stack
 * of frames during a walk. In both, the node's own matrix is the left factor and its parent's the
 * right.
 */
#include "view3d/scene/visitors/PlacingVisitor.h"

#include "view3d/scene/_3Root.h"

namespace Yx3d {

Mat4d<double> gatherTrafoOut(const Yx::Object* node)
{
    const auto* first = dynamicCast<_3Object>(node);
    if (!first)
        return {};

    const _3Root* root = first->find3Root();
    Mat4d<double> matrix;
    for (; node; node = node == root ? nullptr : node->getParent()) {
        if (const auto local = node->getDTrafoOut())
            matrix *= *local;
    }
    return matrix;
}

void PlacingVisitor::enter(const _3Object& node)
{
    if (const auto local = node.getDTrafoOut(); local && !local->isIdentity())
        m_trafoStack.push_back({&node, *local * frame()});
}

int PlacingVisitor::visitDone(_3Object* node)
{
    // enter pushes nothing for a node without a transformation of its own, so the top may belong
    // to an ancestor and must then stay.
    if (!m_trafoStack.empty() && m_trafoStack.back().node == node)
        m_trafoStack.pop_back();
    return Visit::Continue;
}

} // namespace Yx3d
