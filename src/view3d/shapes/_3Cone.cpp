/*
 * Connects the attributes of a cone with its mesh. A change of axis, radius or length goes to
 * `reshapeAllUsing`, and the overrides for size, segment count and mesh read the attributes afresh
 * whenever they are called. Several cones can use the same attributes, so a cone also announces
 * its end through them.
 */
#include "view3d/shapes/_3Cone.h"

#include "storage/ModelInFormat.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {

using Attributes = _3ConeAttrContainer;

Yx::ExecReturn _3ConeAttrContainer::changedNotify(const Yx::Notification& change)
{
    // `GeometryChange` is not among these tokens, so the touch from the destructor is passed to
    // the base and reshapes nothing here.
    if (change.container != this || (change.token != Axis && change.token != Radius && change.token != Length))
        return Base::changedNotify(change);
    _3Cone::reshapeAllUsing(*this);
    return Yx::ExecReturn::Done;
}

Result _3ConeAttrContainer::readFrom(Yx::ModelInFormat& in)
{
    in.skipLeading("Radius");
    return Base::readFrom(in);
}

void _3ConeAttrContainer::initRead()
{
    Base::initRead();
    if (get(Axis) == Vec3f())
        set(Axis, {0, 1, 0});
}

_3Cone::~_3Cone()
{
    if (Attributes* attributes = getConeAttrContainer())
        attributes->attr(Attributes::GeometryChange).touch();
}

Vec3f _3Cone::getAxis() const
{
    return shapeAttr<Attributes>(*this, Attributes::Axis);
}

void _3Cone::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    Base::adjustGlobalParamsToTrafo(trafo);
    // The axis is transformed as a direction, so a pure shift leaves it as it was.
    if (auto* attributes = getConeAttrContainer())
        attributes->set(Attributes::Axis, Vec3f(trafo.transformDirection(Vec3d<double>(getAxis()))));
}

double _3Cone::getRadius() const
{
    return shapeAttr<Attributes>(*this, Attributes::Radius);
}

double _3Cone::getLength() const
{
    return shapeAttr<Attributes>(*this, Attributes::Length);
}

FittedShape _3Cone::getFittedShape() const
{
    return {FittedShape::Cone, {float(getLength()), float(getRadius()), 0}};
}

SmartPtr<_3GeoContainer> _3Cone::makeDefaultData() const
{
    return makeGeoContainer(make<Attributes>(), make<_3Geometry>());
}

Vec3f _3Cone::getHalfSize() const
{
    return halfSizeAlongY(getRadius(), getLength());
}

int _3Cone::chooseSegments(const ScreenScale& scale) const
{
    return segmentsAlongY(scale, getRadius(), getLength());
}

bool _3Cone::keepsTessellation(int current, int wanted) const
{
    // The wanted count may drift by a factor of 0.7 either way before the mesh is given up: 20
    // segments serve for 14 to 28.
    return std::min(current, wanted) >= 0.7 * std::max(current, wanted);
}

MeshArrays _3Cone::tessellate(int segments) const
{
    return ConeMeshGenerator::generate(segments, float(getLength()), float(getRadius()));
}

} // namespace Yx3d
