/*
 * Makes a registration target at a point's or sphere's position, taken through the transformation
 * if one is given, and null for other objects.
 */
#include "model/Correspondence.h"
#include "model/Shapes.h"

namespace Yx {

SmartPtr<RegistrationTarget> RegistrationTarget::createTargetFromObject(Object* object, const Mat4d<double>* trafo)
{
    if (!isA<Point3d>(object) && !isA<Sphere>(object))
        return nullptr;
    const Vec3d<double> centre = static_cast<const Object2d*>(object)->get(Object2d::Position);
    return make<RegistrationTarget>(object, trafo ? trafo->transformPoint(centre) : centre);
}

} // namespace Yx
