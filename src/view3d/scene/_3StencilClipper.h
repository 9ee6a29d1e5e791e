#pragma once

#include "view3d/scene/_3Transform.h"

namespace Yx3d {

/// A transform that keeps a mask in the stencil buffer while its children draw; their depth-stencil codes say what it
/// does to them. Its data is a _3GeoContainer with the mask as the geometry and a _3TransformData as the attributes.
class _3StencilClipper : public _3Transform {
    KW_CLASS(_3StencilClipper, _3Transform)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    /// Like its first child, so that the mask is drawn in the same pass.
    bool isTransparent() const override;
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    Yx::Box getBBox() const override;
    unsigned getNumRenderObjects() const override { return 0; }

private:
    void drawMask(Draw3dInfo& info);

    bool m_maskDrawn = false;
};

} // namespace Yx3d
