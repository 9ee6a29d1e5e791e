#include "view3d/shapes/PlaceAspectConstructors.h"

#include "view3d/annotation/_3DocumentationObject.h"

#include "view3d/shapes/FitColors.h"
#include "view3d/shapes/ShapeParts.h"
#include "view3d/shapes/_3Origin.h"

namespace Yx3d {

void Origin3dAspectConstructor::build(Yx::Origin& origin)
{
    const auto attributes = makeShapeAttributes<_3OriginAttrContainer>("OriginAttributes");
    followActiveFit(origin, *attributes);
    mirrorAttribute(origin.attr(Yx::Origin::Radius), attributes->attr(_3OriginAttrContainer::Radius));
    mirrorAttribute(origin.attr(Yx::Origin::Position), attributes->attr(_3OriginAttrContainer::Position));
    adoptAsAspect(origin, *makeShape<_3Origin>(attributes));
}

void DocumentationObject3dAspectConstructor::build(Yx::DocumentationObject& object)
{
    using Attributes = _3DocumentationAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("DocumentationAttributes");
    mirrorAttribute(object.attr(Yx::DocumentationObject::Position), attributes->attr(Attributes::Position));
    mirrorAttribute(object.attr(Yx::DocumentationObject::Hyperlinks), attributes->attr(Attributes::Hyperlinks));
    mirrorAttribute(object.attr(Yx::DocumentationObject::PositionState), attributes->attr(Attributes::PositionState));
    const auto node = make<_3DocumentationObject>();
    node->setData(makeGeoContainer(attributes));
    adoptAsAspect(object, *node);
}

} // namespace Yx3d
