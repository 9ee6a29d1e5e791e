/*
 * Collects scene nodes by one test per node: a box in the camera's view, a marker attribute, or a
 * fitted shape. Only the frustum test needs to know where nodes stand, so its first visit finds
 * the camera and the start matrix, and the later visits build on both.
 */
#include "view3d/scene/visitors/GatherVisitors.h"

#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3ScanNode.h"

namespace Yx3d {

ObjectsInsideFrustumVisitor::ObjectsInsideFrustumVisitor() = default;
ObjectsInsideFrustumVisitor::~ObjectsInsideFrustumVisitor() = default;

int ObjectsInsideFrustumVisitor::visit(_3Object* node)
{
    // begin has to come before enter, which builds the first frame on m_startMatrix.
    if (!m_camera && !begin(*node))
        return Visit::Stop;

    enter(*node);
    const Yx::Box box = isA<_3ScanNode>(node) ? Yx::Box() : place(node->getBBox());
    if (box.isValid() && m_camera->isBoxIntersectingFrustum(box))
        m_objects.emplace_back(node);
    return Visit::Continue;
}

bool ObjectsInsideFrustumVisitor::begin(const _3Object& first)
{
    const _3Root* root = first.find3Root();
    m_camera = root ? root->getCamera() : nullptr;
    // The transformations of the parents come first, then the camera's matrix. For the root the
    // gathered part is the identity, as enter adds the root's own transformation.
    if (m_camera)
        m_startMatrix =
            gatherTrafoOut(&first == root ? nullptr : first.getParent()) * Mat4d<double>(m_camera->getMatOut());
    return m_camera != nullptr;
}

const SmartPtr<_3Object>& ObjectsInsideFrustumVisitor::get(size_t index) const
{
    if (index >= m_objects.size())
        throw std::out_of_range("invalid vector subscript");
    return m_objects[index];
}

int Gather3dManipulationHandlesVisitor::visit(_3Object* node)
{
    const auto* marker = node->findAttribute<String>(Yx::AttrNames::key(Yx::AttrName::Marker));
    if (marker && marker->get() == Yx::AttrStrings::key(Yx::Message::ManipulatorHandle))
        m_list.emplace_back(node);
    return Visit::Continue;
}

// The list holds plain pointers, so it keeps no node alive.
int Gather3dObjectsVisitor::visit(_3Object* node)
{
    if (node->getFittedShape().kind != FittedShape::None)
        m_list.push_back(node);
    return Visit::Continue;
}

} // namespace Yx3d
