#pragma once

#include "view3d/shapes/_3Plane.h"

namespace Yx3d {

/// A plane with a thickness. Any thread.
class _3SlabAttrContainer : public _3PlaneAttrContainer {
    KW_CLASS(_3SlabAttrContainer, _3PlaneAttrContainer)
public:
    static constexpr Yx::AttrDefinition<double> Thickness{3, "Thickness"};
    YX_ATTRIBUTES(Thickness)

    void init(CreateType type, const Yx::AttrContainer* source) override;

    double getThickness() const { return get(Thickness); }
};

/// A box of grid lines. Its front is the plane, and its thickness lies against the normal.
class _3Slab : public _3Plane {
    KW_CLASS(_3Slab, _3Plane)
protected:
    SmartPtr<_3PlaneAttrContainer> makeDefaultAttributes() const override;
    Mat4f inqDrawTrafo() const override;
    SmartPtr<_3Geometry> inqSmallGeometry() const override;
    SmartPtr<_3Geometry> inqLargeGeometry() const override;
};

} // namespace Yx3d
