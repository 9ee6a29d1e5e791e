#include "view3d/shapes/TransformAspectConstructors.h"

#include "model/RootObject.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3PtSetFolder.h"

namespace Yx3d {

void becomeAspectOf(_3Transform& node, Yx::Transform& object)
{
    adoptAsAspect(object, node);

    // The model's own place can be too far out for floats. The scene root takes it over, and keeps it in doubles.
    if (isA<Yx::RootObject>(&object))
        return;
    node.setTrafoOut(Mat4f(object.get(Yx::Transform::Transformation)));
    object.attr(Yx::Transform::Transformation).addObserver(node.getTransformData());
}

void Transform3dAspectConstructor::build(Yx::Transform& object)
{
    const auto node = make<_3Transform>();
    node->setVisible(true);
    becomeAspectOf(*node, object);
}

void PtSet3dAspectConstructor::build(Yx::PtSetObject& scan)
{
    becomeAspectOf(*make<_3PointSet>(), scan);
}

void PtSetFolder3dAspectConstructor::build(Yx::PtSetFolder& folder)
{
    const auto node = make<_3PtSetFolder>();
    node->setVisible(true);
    becomeAspectOf(*node, folder);
}

} // namespace Yx3d
