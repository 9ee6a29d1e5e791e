/*
 * Gives an origin its scene node: fit state, radius and position are wired into an attribute
 * container, and the node made on that container is then adopted as the origin's aspect.
 */
#include "view3d/shapes/PlaceAspectConstructors.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/FitColors.h"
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

} // namespace Yx3d
