/*
 * Draws a rectangle by stretching one fixed outline along its two axes. The attributes supply the
 * axes, inqDrawTrafo makes the matrix from them, and the same geometry serves as the small and the
 * large one. The colour comes from the highlight state at the time of the request.
 */
#include "view3d/shapes/_3Rectangle.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/PlaneGrids.h"

namespace Yx3d {

using Attributes = _3RectangleAttrContainer;

void _3RectangleAttrContainer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        setName("_3RectangleAttrContainer");
}

SmartPtr<_3PlaneAttrContainer> _3Rectangle::makeDefaultAttributes() const
{
    return make<Attributes>();
}

Mat4f _3Rectangle::inqDrawTrafo() const
{
    const Vec3f major(shapeAttr<Attributes>(*this, Attributes::MajorAxis));
    const Vec3f minor(shapeAttr<Attributes>(*this, Attributes::MinorAxis));
    // Takes the axis by value, so that normalizing the copy leaves the length of the real one
    // intact.
    const auto hasDirection = [](Vec3f axis) { return axis.normalize(); };
    if (!hasDirection(major) || !hasDirection(minor))
        return {};
    // The axes are half extents, so a major axis of (3, 0, 0) stretches the outline by 6 along x.
    return Mat4f::fromAxes(major * 2, minor * 2, getNormal().normalized());
}

SmartPtr<_3Geometry> _3Rectangle::inqSmallGeometry() const
{
    return getSmallRectangleGeometry();
}

SmartPtr<_3Geometry> _3Rectangle::inqLargeGeometry() const
{
    return inqSmallGeometry();
}

SmartPtr<_3Appearance> _3Rectangle::inqAppearance() const
{
    SmartPtr<_3Appearance> appearance = getAppearance();
    const _3Material* material = appearance ? appearance->getMaterial() : nullptr;
    const Vec3f color = isHighlighted() ? HighlightColor : Color;
    if (material && material->getDiffuseColor() != color) {
        // A copy, since another view may be drawing the other colour just now.
        appearance = Yx::duplicateOf(*appearance);
        appearance->getMaterial()->setDiffuseColor(color);
    }
    return appearance;
}

} // namespace Yx3d
