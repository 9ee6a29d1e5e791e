/*
 * Translates the primitive geometries by writing their sizes into the attributes of the Shape's
 * scene object; no vertices are made here. Each accepted primitive also puts a `_3Geometry` of its
 * own into the Shape's container. `VRMLShape::refusedItsPrimitive` compares that pointer with the
 * container's, so a refused size must leave the container untouched. The Shape has to be
 * translated first, since its object supplies the container and attributes used here.
 */
#include "VRML/VRMLGeometries.h"

#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

#include <cmath>

namespace Yx3d {
namespace {

/// The container of the Shape's scene object when that is a T.
template <class T>
_3GeoContainer* containerOfShape(VRMLNode* shape)
{
    // T sets how strict the match is: the box asks for its own class, while the cylinder and
    // sphere accept any `_3Object` and leave it to the type of the attributes to tell whether the
    // Shape fits.
    auto* object = shape ? dynamicCast<T>(shape->get3Node()) : nullptr;
    return object ? dynamicCast<_3GeoContainer>(object->getField(_3Object::Data)) : nullptr;
}

/// Its attribute container when it is a T.
template <class T>
T* attributesOf(_3GeoContainer* container)
{
    return container ? dynamicCast<T>(container->getAttributes()) : nullptr;
}

/// The sizes that make a primitive of some extent; the Shape leaves the others out.
bool isAcceptedSize(double size)
{
    // The comparison alone would let infinity pass; `isfinite` stops that and NaN.
    return std::isfinite(size) && size > 0;
}

} // namespace

// Keeps one geometry for all its places of use, where the other primitives make a new one at each
// call.
Result VRMLBox::translateAndConnectTo(VRMLNode* parent)
{
    if (!parent)
        return failBecause(InNoShape);
    if (const Vec3f size = valueOf(Size);
        !isAcceptedSize(size.x) || !isAcceptedSize(size.y) || !isAcceptedSize(size.z)) {
        // Drops the geometry of an earlier accepted call, so that none stands for the refused
        // size.
        translatedNode.reset();
        return failBecause("its size is not above 0 in every direction");
    }
    if (!translatedNode)
        translatedNode = make<_3Geometry>();
    _3GeoContainer* container = containerOfShape<_3Box2>(parent);
    if (!container)
        return Result::Ok;
    container->setGeometry(static_cast<_3Geometry*>(translatedNode.get()));
    if (auto* box = attributesOf<_3BoxAttrContainer2>(container))
        box->set(_3BoxAttrContainer2::Size, valueOf(Size));
    return Result::Ok;
}

// Starts by dropping the previous geometry, so a refusal leaves `translatedNode` null: a height of
// 2 with a bottom radius of 0 ends that way, before the Shape is touched.
Result VRMLCone::translateAndConnectTo(VRMLNode* parent)
{
    translatedNode.reset();
    const double height = valueOf(Height);
    const double radius = valueOf(BottomRadius);
    if (!isAcceptedSize(height) || !isAcceptedSize(radius))
        return failBecause("its height and bottom radius are not both above 0");
    const auto geometry = make<_3Geometry>();
    translatedNode = geometry;

    // The cone object itself is needed below as the observer, so it is looked up here and not
    // through `containerOfShape`.
    auto* cone = parent ? dynamicCast<_3Cone>(parent->get3Node()) : nullptr;
    auto* container = cone ? dynamicCast<_3GeoContainer>(cone->data()) : nullptr;
    auto* attributes = attributesOf<_3ConeAttrContainer>(container);
    // Covers a null parent, a Shape with another kind of object and a missing container in one
    // test: attributes can only come from a container, so `container` needs no check of its own
    // below.
    if (!attributes)
        return failBecause(InNoShape);
    // Registered before the sizes are written, so that the cone is already listening if those
    // writes touch GeometryChange.
    attributes->attr(_3ConeAttrContainer::GeometryChange).addObserver(cone, Yx::Priority::Normal);
    attributes->set(_3ConeAttrContainer::Radius, radius);
    attributes->set(_3ConeAttrContainer::Length, height);
    // The cone is drawn along +y; exports read its axis.
    attributes->set(_3ConeAttrContainer::Axis, {0, 1, 0});
    container->setGeometry(geometry);
    return Result::Ok;
}

// The Shape represents a cylinder by a `_3Pipe`, so the sizes go into pipe attributes. A Shape
// whose attributes are of another type fails as if there were no Shape.
Result VRMLCylinder::translateAndConnectTo(VRMLNode* parent)
{
    translatedNode.reset();
    const double height = valueOf(Height);
    const double radius = valueOf(Radius);
    if (!isAcceptedSize(height) || !isAcceptedSize(radius))
        return failBecause("its height and radius are not both above 0");
    const auto geometry = make<_3Geometry>();
    translatedNode = geometry;

    _3GeoContainer* container = containerOfShape<_3Object>(parent);
    auto* attributes = attributesOf<_3PipeAttrContainer>(container);
    if (!attributes)
        return failBecause(InNoShape);
    attributes->set(_3PipeAttrContainer::Radius, radius);
    attributes->set(_3PipeAttrContainer::Length, height);
    container->setGeometry(geometry);
    return Result::Ok;
}

// Follows the cylinder's order: drop the old geometry, check the size, make the new geometry, and
// touch the container only once the attributes are found.
Result VRMLSphere::translateAndConnectTo(VRMLNode* parent)
{
    translatedNode.reset();
    const double radius = valueOf(Radius);
    if (!isAcceptedSize(radius))
        return failBecause("its radius is not above 0");
    const auto geometry = make<_3Geometry>();
    translatedNode = geometry;

    _3GeoContainer* container = containerOfShape<_3Object>(parent);
    auto* attributes = attributesOf<_3SphereAttrContainer>(container);
    if (!attributes)
        return failBecause(InNoShape);
    attributes->set(_3SphereAttrContainer::Radius, radius);
    container->setGeometry(geometry);
    return Result::Ok;
}

} // namespace Yx3d
