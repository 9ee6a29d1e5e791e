#pragma once

#include "base/Guarded.h"
#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

class _3Transform;

class _3OriginAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3OriginAttrContainer, _3PrimitiveAttrContainer)
public:
    static constexpr Yx::AttrDefinition<double> Radius{2, "Radius", 1};
    YX_ATTRIBUTES(Radius)

    /// The state of a fit does not show on an origin.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    Result readFrom(Yx::ModelInFormat& in) override;
};

/// Shows a Yx::Origin as the model context's axis symbol, scaled by the radius, and serves as a viewpoint.
/// The symbol is loaded in the background; the render thread makes its copy in the first frame after that.
class _3Origin : public _3Primitive {
    KW_CLASS(_3Origin, _3Primitive)
public:
    _3Origin();
    ~_3Origin() override;

    double getRadius() const;
    /// Scales the symbol to the radius.
    void updateSize();

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    /// Until there is a symbol, the cube that reaches as far as the radius.
    Yx::Box getBBox() const override;
    unsigned getNumRenderObjects() const override;
    /// Any part of the symbol stands for the origin.
    _3Object* matchPickResult(_3Object* picked, unsigned index) override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

private:
    SmartPtr<_3Transform> inqOriginVisualizer();

    Guarded<SmartPtr<_3Transform>> m_visualizer; ///< Is no child: it mirrors nothing in the model.
};

} // namespace Yx3d
