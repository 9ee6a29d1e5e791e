// The boxes around a node and its descendants.

#include "geometry/OOBBox.h"
#include "view3d/mesh/_3TriangleMesh.h"
#include "view3d/scene/_3Object.h"
#include "view3d/scene/visitors/BoundingBoxVisitor.h"

namespace Yx3d {

// The result is in this node's own frame: each child's box goes through the child's
// transformation, but the node's own is left to the caller. A child spanning 0 to 1 in x and
// shifted by 5 adds 5 to 6.
Yx::Box _3Object::getLocalBBox() const
{
    Yx::Box box = getBBox();
    for (const auto& object : getChildren()) {
        if (const auto* child = dynamicCast<_3Object>(object.get())) {
            const Yx::Box childBox = child->getLocalBBox();
            const auto trafo = child->getDTrafoOut();
            box.add(trafo ? childBox.transform(Mat4f(*trafo)) : childBox);
        }
    }
    return box;
}

Yx::Box _3Object::getTotalBBox(Yx::Object* parent, bool visibleOnly)
{
    BoundingBoxVisitor visitor(parent, visibleOnly);
    traverseVisitor(visitor, Walk::PreAndDone);
    return visitor.getBBox();
}

void _3Object::calcOOBBox(Yx::OOBBox& box)
{
    _3TriangleMesh triangles;
    triangles.addMesh(this);
    // With fewer than three vertices there is no triangle to fit, and the caller's box stays as it
    // was.
    if (triangles.getNumVertices() >= 3)
        box.findOBB(triangles.vertices());
}

} // namespace Yx3d
