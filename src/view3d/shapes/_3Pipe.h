#pragma once

#include "view3d/shapes/Tessellated.h"

namespace Yx3d {

class _3Transform;

/// The shape of a pipe. It keeps the transform above the pipe at its position and along its axis. Any thread.
class _3PipeAttrContainer : public _3AttrContainer {
    KW_CLASS(_3PipeAttrContainer, _3AttrContainer)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Axis{1, "Axis", {0, 1, 0}};
    static constexpr Yx::AttrDefinition<double> Radius{2, "Radius", 1};
    static constexpr Yx::AttrDefinition<double> Length{3, "Length", 1};
    static constexpr Yx::AttrDefinition<Vec3f> Position{4, "Position"};
    YX_ATTRIBUTES(Axis, Radius, Length, Position)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

private:
    /// That of the first pipe that has one. The views' copies share its matrix.
    SmartPtr<_3Transform> findTransform() const;
    void followAxis();
    void followPosition();
};

/// A closed cylinder along y, centred in its parent's frame.
class _3Pipe : public Tessellated<_3Object> {
    KW_CLASS(_3Pipe, Tessellated)
public:
    _3PipeAttrContainer* getPipeAttrContainer() const { return dynamicCast<_3PipeAttrContainer>(getAttrContainer()); }
    double getRadius() const;
    double getLength() const;
    /// These two are in the frame above the pipe's transform.
    Vec3f getAxis() const;
    Vec3f getPosition() const;
    FittedShape getFittedShape() const override;

protected:
    /// Without a geometry.
    SmartPtr<_3GeoContainer> makeDefaultData() const override;
    Vec3f getHalfSize() const override;
    int chooseSegments(const ScreenScale& scale) const override;
    bool keepsTessellation(int, int) const override { return false; }
    MeshArrays tessellate(int segments) const override;
};

} // namespace Yx3d
