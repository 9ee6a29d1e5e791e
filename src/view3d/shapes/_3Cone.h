#pragma once

#include "view3d/shapes/Tessellated.h"

namespace Yx3d {

/// The shape of a cone. Any thread.
class _3ConeAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3ConeAttrContainer, _3PrimitiveAttrContainer)
public:
    /// For exports only; a cone is always drawn along y.
    static constexpr Yx::AttrDefinition<Vec3f> Axis{2, "Axis"};
    static constexpr Yx::AttrDefinition<double> Radius{3, "Radius", 1};
    static constexpr Yx::AttrDefinition<double> Length{4, "Length"};
    /// Touched when a cone that uses these attributes is destroyed.
    static constexpr Yx::AttrDefinition<int> GeometryChange{5, "GeometryChange"};
    YX_ATTRIBUTES(Axis, Radius, Length, GeometryChange)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Skips the "Radius" records that old files start with.
    Result readFrom(Yx::ModelInFormat& in) override;
    /// A zero axis becomes y.
    void initRead() override;
};

/// A cone about its position, with the apex towards +y. No data-model type has one; imports make them.
class _3Cone : public Tessellated<_3Primitive> {
    KW_CLASS(_3Cone, Tessellated)
public:
    ~_3Cone() override;

    _3ConeAttrContainer* getConeAttrContainer() const { return dynamicCast<_3ConeAttrContainer>(getAttrContainer()); }
    Vec3f getAxis() const;
    double getRadius() const;
    double getLength() const;
    FittedShape getFittedShape() const override;
    /// Moves the position and turns the axis.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;

protected:
    SmartPtr<_3GeoContainer> makeDefaultData() const override;
    Vec3f getHalfSize() const override;
    int chooseSegments(const ScreenScale& scale) const override;
    bool keepsTessellation(int current, int wanted) const override;
    MeshArrays tessellate(int segments) const override;
};

} // namespace Yx3d
