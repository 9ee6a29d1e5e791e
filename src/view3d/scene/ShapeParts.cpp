/*
 * Puts together the default parts of a shape, and computes the turn that aligns one direction with
 * another.
 */
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {

SmartPtr<_3Appearance> makeShapeAppearance()
{
    auto appearance = make<_3Appearance>();
    appearance->setDefault();
    appearance->getMaterial()->setSpecularColor({0.5f, 0.5f, 0.5f});
    appearance->getMaterial()->setShininess(20);
    return appearance;
}

SmartPtr<_3GeoContainer> makeGeoContainer(_3AttrContainer* attributes, _3Geometry* geometry, _3Appearance* appearance)
{
    auto container = make<_3GeoContainer>();
    container->setAttributes(attributes);
    container->setGeometry(geometry);
    container->setAppearance(appearance);
    return container;
}

Mat4f rotationOnto(const Vec3f& from, const Vec3f& to)
{
    Vec3d<double> a(from), b(to);
    if (!a.normalize() || !b.normalize() || !a.isFinite() || !b.isFinite())
        return {};

    Vec3d<double> axis = a.cross(b);
    // Taken while `axis` still has its length, the sine of the angle. From x to y the axis is (0,
    // 0, 1), and atan2(1, 0) gives 90 degrees. Opposite directions give atan2(0, -1), 180 degrees,
    // about the substitute axis chosen below.
    const double angle = std::atan2(axis.length(), a.dot(b));
    // Parallel or opposite: any axis across them will do.
    if (!axis.normalize())
        axis = a.cross(std::abs(a.y) < 0.9 ? Vec3d<double>(0, -1, 0) : Vec3d<double>(0, 0, 1)).normalized();
    return Mat4f(Mat4d<double>::rotation(axis, angle));
}

} // namespace Yx3d
