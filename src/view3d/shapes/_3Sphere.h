#pragma once

#include "view3d/shapes/Tessellated.h"

namespace Yx3d {

/// The shape of a sphere. Any thread.
class _3SphereAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3SphereAttrContainer, _3PrimitiveAttrContainer)
public:
    static constexpr Yx::AttrDefinition<double> Radius{2, "Radius", 0.001};
    YX_ATTRIBUTES(Radius)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
};

/// A sphere about its position. It needs a radius above 0 to be drawn.
class _3Sphere : public Tessellated<_3Primitive> {
    KW_CLASS(_3Sphere, Tessellated)
public:
    _3SphereAttrContainer* getSphereAttrContainer() const
    {
        return dynamicCast<_3SphereAttrContainer>(getAttrContainer());
    }
    double getRadius() const;
    FittedShape getFittedShape() const override;

    /// For a radius on screen: 6, 9, 16 or 20.
    virtual int calcNumSegments(double pixels) const;

protected:
    SmartPtr<_3GeoContainer> makeDefaultData() const override;
    Vec3f getHalfSize() const override;
    bool isDrawable() const override { return getRadius() > 0; }
    int chooseSegments(const ScreenScale& scale) const override { return calcNumSegments(scale.pixelsOf(getRadius())); }
    bool keepsTessellation(int current, int wanted) const override { return current == wanted; }
    MeshArrays tessellate(int segments) const override;
};

} // namespace Yx3d
