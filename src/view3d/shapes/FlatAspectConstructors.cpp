/*
 * Builds the nodes of planes, rectangles, slabs and lines and ties their attributes to those of
 * the model. The first three go through `buildPlane`, which needs a grid, and add what is their
 * own only when it returns attributes; the line has no grid and is built directly. Mirrored
 * attributes then carry changes of the object to the node, and planes and slabs also take the
 * colour of their active fit.
 */
#include "view3d/shapes/FlatAspectConstructors.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/FitColors.h"
#include "view3d/shapes/PlaneGrids.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/shapes/_3Rectangle.h"
#include "view3d/shapes/_3Slab.h"

namespace Yx3d {
namespace {

constexpr Vec3f LineColor{1, 0.5f, 0};

// Serves rectangles and slabs too, since they pass as `Yx::Plane` and their attribute containers
// as `_3PlaneAttrContainer`.
void bindPlaneAttributes(Yx::Plane& plane, _3PlaneAttrContainer& attributes)
{
    mirrorAttribute(plane.attr(Yx::Plane::Normal), attributes.attr(_3PlaneAttrContainer::Normal));
    mirrorAttribute(plane.attr(Yx::Plane::Position), attributes.attr(_3PlaneAttrContainer::Position));
}

/// Gives the plane its node. Returns the node's attributes, or null when there is no grid.
template <class Node, class Attributes>
SmartPtr<Attributes> buildPlane(Yx::Plane& plane, const String& attributesName, _3Geometry* grid,
                                _3Appearance* appearance = makeShapeAppearance())
{
    // Tested before anything is made, so without a grid the object's aspect stays untouched and a
    // later `createFrom` tries again.
    if (!grid)
        return nullptr;
    const auto attributes = makeShapeAttributes<Attributes>(attributesName);
    adoptAsAspect(plane, *makeShape<Node>(attributes, grid, appearance));
    // Copies the current normal and position at once, so the node does not wait for a first change
    // to get its place.
    bindPlaneAttributes(plane, *attributes);
    return attributes;
}

} // namespace

void Plane3dAspectConstructor::build(Yx::Plane& plane)
{
    if (const auto attributes =
            buildPlane<_3Plane, _3PlaneAttrContainer>(plane, "PlaneAttributes", getSmallPlaneGeometry()))
        followActiveFit(plane, *attributes);
}

void Rectangle3dAspectConstructor::build(Yx::Rectangle& rectangle)
{
    using Attributes = _3RectangleAttrContainer;
    // The rectangle brings its own appearance because its colour is fixed here; unlike planes and
    // slabs it does not follow a fit.
    const auto appearance = makeShapeAppearance();
    appearance->getMaterial()->setDiffuseColor(_3Rectangle::Color);
    const auto attributes =
        buildPlane<_3Rectangle, Attributes>(rectangle, "RectangleAttributes", getSmallRectangleGeometry(), appearance);
    if (!attributes)
        return;
    mirrorAttribute(rectangle.attr(Yx::Rectangle::MajorAxis), attributes->attr(Attributes::MajorAxis));
    mirrorAttribute(rectangle.attr(Yx::Rectangle::MinorAxis), attributes->attr(Attributes::MinorAxis));
    mirrorAttribute(rectangle.attr(Yx::Rectangle::Neighbours), attributes->attr(Attributes::NumNeighbors));
    mirrorAttribute(rectangle.attr(Yx::Rectangle::Deviation), attributes->attr(Attributes::StandardDeviation));
}

void Slab3dAspectConstructor::build(Yx::Slab& slab)
{
    using Attributes = _3SlabAttrContainer;
    const auto attributes = buildPlane<_3Slab, Attributes>(slab, "SlabAttributes", getSmallSlabGeometry());
    if (!attributes)
        return;
    mirrorAttribute(slab.attr(Yx::Slab::Thickness), attributes->attr(Attributes::Thickness));
    followActiveFit(slab, *attributes);
}

void Line3dAspectConstructor::build(Yx::Line& line)
{
    using Attributes = _3LineAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("LineAttributes");
    // Null stands where the planes pass a grid: the line's form comes in through the polygon and
    // position mirrored below.
    adoptAsAspect(line, *makeShape<_3Line>(attributes, nullptr, _3Appearance::withColor(LineColor)));
    mirrorAttribute(line.attr(Yx::Line::Polygon), attributes->attr(Attributes::Polygon));
    mirrorAttribute(line.attr(Yx::Line::Position), attributes->attr(Attributes::Position));
}

} // namespace Yx3d
