/*
 * Draws a plane's counterpart with depth, replacing the plane's geometry by boxes and adding the
 * thickness to its matrix.
 */
#include "view3d/shapes/_3Slab.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/PlaneGrids.h"

namespace Yx3d {

void _3SlabAttrContainer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        setName("_3SlabAttrContainer");
}

SmartPtr<_3PlaneAttrContainer> _3Slab::makeDefaultAttributes() const
{
    return make<_3SlabAttrContainer>();
}

Mat4f _3Slab::inqDrawTrafo() const
{
    const double thickness = shapeAttr<_3SlabAttrContainer>(*this, _3SlabAttrContainer::Thickness);
    // Only z is scaled, so the other two extents stay those of the plane: a thickness of 0.2 makes
    // the box a fifth as deep.
    return Mat4f::scaling({1, 1, float(thickness)}) * Base::inqDrawTrafo();
}

SmartPtr<_3Geometry> _3Slab::inqSmallGeometry() const
{
    return getSmallSlabGeometry();
}

SmartPtr<_3Geometry> _3Slab::inqLargeGeometry() const
{
    return getLargeSlabGeometry();
}

} // namespace Yx3d
