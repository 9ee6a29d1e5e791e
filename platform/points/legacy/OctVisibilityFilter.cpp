/*
 * Tells whether an octree cell is hidden, partly visible or wholly visible. getBoxVisibility takes
 * the cell's corners out of local coordinates where a transformation is set and passes them to the
 * classify of the concrete filter. Frustum and clipping boxes both test the corners against planes
 * that face inwards, while a group asks its filters in turn and keeps the strictest answer.
 */
#include "points/legacy/OctVisibilityFilter.h"

#include "model/ClippingBox.h"

namespace Yx {
namespace {

/// Against the convex volume on the positive side of all planes: Visible means wholly within it.
template <class Planes>
BoxVisibility classifyAgainst(const Planes& planes, const OctVisibilityFilter::Corners& corners)
{
    BoxVisibility verdict = BoxVisibility::Visible;
    for (const auto& plane : planes) {
        const Vec4d<double> equation(plane);
        const auto outside = std::ranges::count_if(corners, [&](const auto& c) { return equation.dot({c, 1}) < 0; });
        // One plane with all corners behind it is enough, as the planes bound a convex volume. A
        // corner exactly on a plane counts as inside.
        if (outside == std::ssize(corners))
            return BoxVisibility::Hidden;
        if (outside > 0)
            verdict = BoxVisibility::Partial;
    }
    return verdict;
}

} // namespace

BoxVisibility OctVisibilityFilter::getBoxVisibility(const BoundingBoxTemplate<double>& cell) const
{
    if (cell.isEmpty())
        return BoxVisibility::Hidden;
    Corners corners;
    for (int i = 0; i < cell.NumCorners; ++i)
        corners[i] = m_fromLocal ? m_fromLocal->transformPoint(cell.getCorner(i)) : cell.getCorner(i);
    return classify(corners);
}

void OctGroupVisibilityFilter::addFilter(SmartPtr<OctVisibilityFilter> filter)
{
    if (filter)
        m_filters.push_back(std::move(filter));
}

BoxVisibility OctGroupVisibilityFilter::classify(const Corners& corners) const
{
    BoxVisibility verdict = BoxVisibility::Visible;
    for (const auto& filter : m_filters) {
        // The corners are already transformed, so classify is called directly, without the
        // member's own m_fromLocal.
        const BoxVisibility own = filter->classify(corners);
        if (own == BoxVisibility::Hidden)
            return own;
        if (own == BoxVisibility::Partial)
            verdict = own;
    }
    return verdict;
}

BoxVisibility OctFrustumVisibilityFilter::classify(const Corners& corners) const
{
    return classifyAgainst(m_frustum.getFrustPlanes(), corners);
}

void OctMultipleOrientedClippingBoxVisFilter::addClippingBox(const OrientedClippingBox& box)
{
    const Vec3d<double> center = box.matrix.getTranslation();
    auto& [planes, inside] = m_boxes.emplace_back();
    inside = box.keepsInside ? BoxVisibility::Visible : BoxVisibility::Hidden;
    for (size_t axis = 0; axis < 3; ++axis) {
        // The normal is left unscaled, because only signs are tested later. Each row reaches from
        // the centre to a face: with rows (2, 0, 0), (0, 1, 0), (0, 0, 1) and centre (5, 0, 0),
        // the first pair of planes keeps x from 3 to 7.
        const Vec3d<double> normal = box.matrix.getRow((axis + 1) % 3).cross(box.matrix.getRow((axis + 2) % 3));
        const double reach = std::abs(normal.dot(box.matrix.getRow(axis)));
        planes[2 * axis] = {normal, reach - normal.dot(center)};
        planes[2 * axis + 1] = {-normal, reach + normal.dot(center)};
    }
}

BoxVisibility OctMultipleOrientedClippingBoxVisFilter::classify(const Corners& corners) const
{
    // Boxes act in order, and a later one overrides an earlier one within its volume. If the first
    // keeps its inside, everything starts hidden, otherwise visible. A partial overlap matters
    // only where the box would change the verdict so far.
    const bool startsHidden = !m_boxes.empty() && m_boxes.front().inside == BoxVisibility::Visible;
    BoxVisibility verdict = startsHidden ? BoxVisibility::Hidden : BoxVisibility::Visible;
    for (const Volume& box : m_boxes) {
        const BoxVisibility within = classifyAgainst(box.planes, corners);
        if (within == BoxVisibility::Visible)
            verdict = box.inside;
        else if (within == BoxVisibility::Partial && verdict != box.inside)
            verdict = BoxVisibility::Partial;
    }
    return verdict;
}

SmartPtr<OctMultipleOrientedClippingBoxVisFilter> createMultipleOrientedClippingBoxVisFilter(Object* top,
                                                                                             bool clippingOn)
{
    if (!top || !clippingOn)
        return nullptr;
    SmartPtr<OctMultipleOrientedClippingBoxVisFilter> filter;
    for (const auto& box : top->collect<ClippingBox>()) {
        if (!box->isClippingBoxEnabled())
            continue;
        // Made only for the first enabled box, so null means that nothing clips; addFilter skips
        // null.
        if (!filter)
            filter = make<OctMultipleOrientedClippingBoxVisFilter>();
        filter->addClippingBox({ClippingBoxHelper::createOrientedClippingBoxMatrix(box->calcTrafoTo(nullptr)),
                                box->get(ClippingBox::Mode) == ClippingBox::KeepInside});
    }
    return filter;
}

} // namespace Yx
