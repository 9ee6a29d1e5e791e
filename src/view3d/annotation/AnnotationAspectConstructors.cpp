/*
 * Builds the scene nodes for measurements and documentation objects. Each build() makes an
 * attribute container and a node, has the node adopted as an aspect of the model object and pairs
 * attributes of the two through mirrorAttribute(). The constructors are not registered directly at
 * start-up: a static initializer hands the model context the two functions that add and remove
 * them.
 */
#include "view3d/annotation/AnnotationAspectConstructors.h"

#include "view3d/annotation/_3DocumentationObject.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/shapes/AspectConstructors.h"

namespace Yx3d {
namespace {

using AnnotationConstructors =
    ConstructorList<DocumentationObject3dAspectConstructor, MeasureObject3dAspectConstructor>;

// The scene knows nothing of annotations, so they join the model context's constructors from here.
[[maybe_unused]] const bool s_joined =
    (_3ModelContext::addConstructorSet(&registerAnnotationAspectConstructors, &unregisterAnnotationAspectConstructors),
     true);

} // namespace

void MeasureObject3dAspectConstructor::build(Yx::MeasureObject& measurement)
{
    using Attributes = _3MeasureObjectAttrContainer;
    const auto attributes = make<Attributes>();
    const auto appearance = make<_3Appearance>();
    appearance->setMixMode(MixMode::Alpha);
    // The geometry starts out empty; build() itself puts nothing into it.
    const auto node = makeShape<_3MeasureObject>(attributes, make<_3Geometry>(), appearance);
    adoptAsAspect(measurement, *node);
    node->follow(measurement);
    mirrorAttribute(measurement.attr(Yx::MeasureObject::Mode), attributes->attr(Attributes::Mode));
}

void DocumentationObject3dAspectConstructor::build(Yx::DocumentationObject& object)
{
    using Attributes = _3DocumentationAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("DocumentationAttributes");
    // A further attribute of the model object needs its own line here, as nothing pairs them by
    // name.
    mirrorAttribute(object.attr(Yx::DocumentationObject::Position), attributes->attr(Attributes::Position));
    mirrorAttribute(object.attr(Yx::DocumentationObject::Hyperlinks), attributes->attr(Attributes::Hyperlinks));
    mirrorAttribute(object.attr(Yx::DocumentationObject::PositionState), attributes->attr(Attributes::PositionState));
    const auto node = make<_3DocumentationObject>();
    node->setData(makeGeoContainer(attributes));
    adoptAsAspect(object, *node);
}

// Adding and removing go through one list type, so a constructor class entered there is covered by
// both.
void registerAnnotationAspectConstructors()
{
    AnnotationConstructors::add();
}

void unregisterAnnotationAspectConstructors()
{
    AnnotationConstructors::remove();
}

} // namespace Yx3d
