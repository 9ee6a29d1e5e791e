#pragma once

#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

/// Where a plane is, and which way it faces. Any thread.
class _3PlaneAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3PlaneAttrContainer, _3PrimitiveAttrContainer)
public:
    /// Of any length.
    static constexpr Yx::AttrDefinition<Vec3f> Normal{2, "Normal", {0, 0, 1}};
    YX_ATTRIBUTES(Normal)

    /// Redraws after a change of any attribute, those of subclasses included.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    Vec3f getNormal() const { return get(Normal); }
};

/// A plane has no extent, so it shows as a small grid about its position, with an arrow along its normal; and as a
/// large one while it is highlighted. Changed under the scene lock; drawn on the render thread.
class _3Plane : public _3Primitive {
    KW_CLASS(_3Plane, _3Primitive)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;

    _3PlaneAttrContainer* getPlaneAttrContainer() const
    {
        return dynamicCast<_3PlaneAttrContainer>(getAttrContainer());
    }
    Vec3f getNormal() const;

    int draw3d(Draw3dInfo& info) override;
    /// Around the turned unit square, whatever is drawn.
    Yx::Box getBBox() const override;
    FittedShape getFittedShape() const override { return {FittedShape::Plane}; }
    unsigned getNumRenderObjects() const override { return 1; }

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

    /// For a node that is made without a source.
    virtual SmartPtr<_3PlaneAttrContainer> makeDefaultAttributes() const;
    /// From the frame of the geometries to the node's. Here it turns z onto the normal.
    virtual Mat4f inqDrawTrafo() const;
    virtual SmartPtr<_3Geometry> inqSmallGeometry() const;
    virtual SmartPtr<_3Geometry> inqLargeGeometry() const;
    virtual SmartPtr<_3Appearance> inqAppearance() const;

private:
    void drawGrid(Draw3dInfo& info);
};

} // namespace Yx3d
