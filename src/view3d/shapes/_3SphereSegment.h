#pragma once

#include "view3d/shapes/_3Sphere.h"

namespace Yx3d {

/// The corners of a sphere segment, which at first span the whole sphere. Any thread.
class _3SphereSegmentAttrContainer : public _3SphereAttrContainer {
    KW_CLASS(_3SphereSegmentAttrContainer, _3SphereAttrContainer)
public:
    /// Longitude and latitude in radians. Seen from above, longitudes run clockwise from +x.
    using Angles = SVec2d<double>;

    static constexpr double Pi = std::numbers::pi;
    static constexpr Yx::AttrDefinition<Angles> TopLeft{3, "AnglesTopLeft", {0, Pi / 2}};
    static constexpr Yx::AttrDefinition<Angles> TopRight{4, "AnglesTopRight", {2 * Pi, Pi / 2}};
    static constexpr Yx::AttrDefinition<Angles> BottomLeft{5, "AnglesBottomLeft", {0, -Pi / 2}};
    static constexpr Yx::AttrDefinition<Angles> BottomRight{6, "AnglesBottomRight", {2 * Pi, -Pi / 2}};
    YX_ATTRIBUTES(TopLeft, TopRight, BottomLeft, BottomRight)
};

/// The part of a sphere between four corners, made to be seen from its centre and to carry one whole picture.
class _3SphereSegment : public _3Sphere {
    KW_CLASS(_3SphereSegment, _3Sphere)
public:
    using Angles = _3SphereSegmentAttrContainer::Angles;

    /// Cells for half a turn, whatever the size on screen.
    static constexpr int numSegments = 50;

    _3SphereSegment() { ++s_instanceCount; }
    ~_3SphereSegment() override { --s_instanceCount; }
    static uint64_t getInstanceCount() { return s_instanceCount; }

    /// Corners that are written into the attributes one by one show only after this, or a change of the radius.
    void setSegmentBorders(Angles topLeft, Angles topRight, Angles bottomLeft, Angles bottomRight);
    /// Fills the geometry, with texture coordinates, ahead of the first frame. Under the scene lock once it is shown.
    void generateSphere();

    int calcNumSegments(double) const override { return numSegments; }
    /// The picture always spans the segment exactly.
    void addDefaultTextureCoordinates(const TextureMappingParams*) override
    {
        Base::addDefaultTextureCoordinates(nullptr);
    }

protected:
    SmartPtr<_3GeoContainer> makeDefaultData() const override;
    MeshArrays tessellate(int segments) const override;

private:
    static inline std::atomic<uint64_t> s_instanceCount = 0;
};

} // namespace Yx3d
