#pragma once

#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

// What nodes with a geometry are put together from.

namespace Yx3d {

/// The glossy light grey that most shapes start with.
SmartPtr<_3Appearance> makeShapeAppearance();

/// Any of the three may be null.
SmartPtr<_3GeoContainer> makeGeoContainer(_3AttrContainer* attributes, _3Geometry* geometry = nullptr,
                                          _3Appearance* appearance = nullptr);

template <class Attributes>
SmartPtr<Attributes> makeShapeAttributes(const String& name)
{
    auto attributes = make<Attributes>();
    attributes->setName(name);
    return attributes;
}

/// A node with these parts, in place of those that it makes for itself.
template <class Node>
SmartPtr<Node> makeShape(_3AttrContainer* attributes, _3Geometry* geometry = make<_3Geometry>(),
                         _3Appearance* appearance = makeShapeAppearance())
{
    auto node = make<Node>();
    node->setData(makeGeoContainer(attributes, geometry, appearance));
    return node;
}

/// A value of the node's attribute container; the initial one when that is missing or is no `Attributes`.
template <class Attributes, class T>
T shapeAttr(const _3Object& node, const Yx::AttrDefinition<T>& key)
{
    const auto* attributes = dynamicCast<Attributes>(node.getAttrContainer());
    return attributes ? attributes->get(key) : key.initial;
}

/// The shortest turn from one direction to another; the lengths do not matter. None when either is zero.
Mat4f rotationOnto(const Vec3f& from, const Vec3f& to);

} // namespace Yx3d
