#pragma once

#include "view3d/shapes/Tessellated.h"

namespace Yx3d {

/// The shape of a droplet. Any thread.
class _3DropletAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3DropletAttrContainer, _3PrimitiveAttrContainer)
public:
    /// Despite their names, the full lengths of the axes.
    static constexpr Yx::AttrDefinition<double> RadiusX{2, "RadiusX", 2};
    static constexpr Yx::AttrDefinition<double> RadiusY{3, "RadiusY", 1};
    /// A point on the first axis, and one that fixes the second.
    static constexpr Yx::AttrDefinition<Vec3f> PosX{4, "PosX", {1, 0, 0}};
    static constexpr Yx::AttrDefinition<Vec3f> PosY{5, "PosY", {0, 1, 0}};
    /// These two are not drawn.
    static constexpr Yx::AttrDefinition<Vec3f> Normal{6, "Normal", {0, 0, 1}};
    static constexpr Yx::AttrDefinition<double> Rotation{7, "Rotation"};
    YX_ATTRIBUTES(RadiusX, RadiusY, PosX, PosY, Normal, Rotation)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
};

/// An ellipsoid so flat that it looks like an elliptical disc, in the plane of its position and its two axis points.
class _3Droplet : public Tessellated<_3Primitive> {
    KW_CLASS(_3Droplet, Tessellated)
public:
    _3DropletAttrContainer* getDropletAttrContainer() const
    {
        return dynamicCast<_3DropletAttrContainer>(getAttrContainer());
    }
    /// The half-axes.
    double getRadiusX() const;
    double getRadiusY() const;
    /// A quarter turn more than the attribute.
    double getRotation() const;

    std::optional<Mat4d<double>> getDTrafoOut() const override;
    /// Among the opaque objects it would have nothing behind it to blend with.
    bool isTransparent() const override { return true; }
    /// Stays as transparent as it was.
    SmartPtr<_3Appearance> setSelectionAppearance(_3Appearance* appearance) override;

protected:
    /// Without a geometry.
    SmartPtr<_3GeoContainer> makeDefaultData() const override;
    Vec3f getHalfSize() const override;
    bool isDrawable() const override { return getRadiusX() > 0 && getRadiusY() > 0; }
    int chooseSegments(const ScreenScale& scale) const override;
    bool keepsTessellation(int, int) const override { return false; }
    MeshArrays tessellate(int segments) const override;
};

} // namespace Yx3d
