/*
 * Derives the mesh, the fitted shape and the half size from one radius attribute, and reshapes the
 * spheres that use the container when that radius changes.
 */
#include "view3d/shapes/_3Sphere.h"

#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {

Yx::ExecReturn _3SphereAttrContainer::changedNotify(const Yx::Notification& change)
{
    // The corner angles that a derived container adds take the base path too, so writing them one
    // by one causes no reshape from here.
    if (change.container != this || change.token != Radius)
        return Base::changedNotify(change);
    _3Sphere::reshapeAllUsing(*this);
    return Yx::ExecReturn::Done;
}

double _3Sphere::getRadius() const
{
    return shapeAttr<_3SphereAttrContainer>(*this, _3SphereAttrContainer::Radius);
}

FittedShape _3Sphere::getFittedShape() const
{
    return {FittedShape::Sphere, {0, float(getRadius()), 0}};
}

int _3Sphere::calcNumSegments(double pixels) const
{
    constexpr int MostSegments = 20;
    return segmentsForRadius(pixels, MostSegments);
}

SmartPtr<_3GeoContainer> _3Sphere::makeDefaultData() const
{
    return makeGeoContainer(make<_3SphereAttrContainer>(), make<_3Geometry>());
}

Vec3f _3Sphere::getHalfSize() const
{
    return Vec3f(1, 1, 1) * float(getRadius());
}

MeshArrays _3Sphere::tessellate(int segments) const
{
    MeshArrays mesh = SphereMeshGenerator::generate(segments);
    // The half size is the radius on all three axes.
    mesh.scale(getHalfSize());
    return mesh;
}

} // namespace Yx3d
