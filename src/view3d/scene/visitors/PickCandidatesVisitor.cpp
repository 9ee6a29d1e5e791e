/*
 * Finds what may lie under the cursor, by a line through the boxes of placed nodes or by a pixel
 * test on flat items. The results are candidates only: the first visitor tests boxes, not the
 * geometry inside them.
 */
#include "view3d/scene/visitors/PickCandidatesVisitor.h"

namespace Yx3d {
namespace {

/// Gives flat and thin things a volume to hit.
constexpr float MinimalEdge = 0.15f;

} // namespace

PickCandidatesVisitor::PickCandidatesVisitor(Yx::ObjectList& candidates, const Vec3f& rayStart, const Vec3f& rayEnd,
                                             const Yx::Object* root)
    : PlacingVisitor(gatherTrafoOut(root)), m_candidateList(candidates), m_rayStart(rayStart), m_rayEnd(rayEnd)
{}

int PickCandidatesVisitor::visit(_3Object* node)
{
    enter(*node);
    // A node that fails this test does not end the descent; its children are tested on their own.
    if (node->getNumRenderObjects() > 0 && node->getVisibleFlg())
        checkIntersectionAndAdd(node, Mat4f(frame()));
    return Visit::Continue;
}

bool PickCandidatesVisitor::checkIntersectionAndAdd(_3Object* node, const Mat4f& matrix)
{
    Yx::Box box = node->getBBox();
    // Widened before the transformation, so the minimum is measured in the node's own frame: under
    // a scale of 2, an edge of 0.15 becomes 0.3 in the scene.
    box.setMinimalEdgeLength(MinimalEdge);
    Vec3f entry;
    if (box.isEmpty() || !box.transform(matrix).boxLineIntersection(m_rayStart, m_rayEnd, entry))
        return false;
    m_candidateList.emplace_back(node);
    return true;
}

int PickCandidates2dVisitor::visit(_3Object* node)
{
    if (node && node->hit2d(m_pixel, m_viewer))
        m_candidateList.emplace_back(node);
    return Visit::Continue;
}

} // namespace Yx3d
