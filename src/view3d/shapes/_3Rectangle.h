#pragma once

#include "view3d/shapes/_3Plane.h"

namespace Yx3d {

/// The extent of a rectangle, and how well it was fitted. Any thread.
class _3RectangleAttrContainer : public _3PlaneAttrContainer {
    KW_CLASS(_3RectangleAttrContainer, _3PlaneAttrContainer)
public:
    /// From the centre to the middle of an edge.
    static constexpr Yx::AttrDefinition<Vec3d<double>> MajorAxis{3, "MajorAxis"};
    static constexpr Yx::AttrDefinition<Vec3d<double>> MinorAxis{4, "MinorAxis"};
    static constexpr Yx::AttrDefinition<int> NumNeighbors{5, "NumNeighbors"};
    static constexpr Yx::AttrDefinition<double> StandardDeviation{6, "StandardDeviation"};
    YX_ATTRIBUTES(MajorAxis, MinorAxis, NumNeighbors, StandardDeviation)

    void init(CreateType type, const Yx::AttrContainer* source) override;

    Vec3d<double> getMajorAxis() const { return get(MajorAxis); }
    Vec3d<double> getMinorAxis() const { return get(MinorAxis); }
    int getNumNeighbors() const { return get(NumNeighbors); }
    double getStdDeviation() const { return get(StandardDeviation); }
};

/// The outline of a rectangle: blue, and yellow while it is highlighted, whatever colour its material has.
class _3Rectangle : public _3Plane {
    KW_CLASS(_3Rectangle, _3Plane)
public:
    static constexpr Vec3f Color{0, 0, 1}, HighlightColor{1, 1, 0};

protected:
    SmartPtr<_3PlaneAttrContainer> makeDefaultAttributes() const override;
    /// Takes the axes as they are, so skewed ones shear the outline. With a zero axis it is the identity.
    Mat4f inqDrawTrafo() const override;
    SmartPtr<_3Geometry> inqSmallGeometry() const override;
    SmartPtr<_3Geometry> inqLargeGeometry() const override;
    SmartPtr<_3Appearance> inqAppearance() const override;
};

} // namespace Yx3d
