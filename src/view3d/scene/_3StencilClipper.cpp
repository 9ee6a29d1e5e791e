#include "view3d/scene/_3StencilClipper.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

int _3StencilClipper::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    if (isVisible(info))
        drawMask(info);
    return result;
}

int _3StencilClipper::draw3dDone(Draw3dInfo& info)
{
    if (std::exchange(m_maskDrawn, false))
        info.getRenderer3D()->clearStencil();
    return Base::draw3dDone(info);
}

bool _3StencilClipper::isTransparent() const
{
    const auto clipped = dynamicCast<_3Object>(getChild(0));
    return clipped && clipped->isTransparent();
}

void _3StencilClipper::drawMask(Draw3dInfo& info)
{
    _3Geometry* mask = getGeometry();
    const Mat4f& modelView = info.getMatrixStack().top();
    if (!mask || isCulled(getBBox(), modelView, info))
        return;

    iRender3D& renderer = *info.getRenderer3D();
    if (renderer.isSelectionFrame())
        return;
    // The opaque pass need not have a stencil buffer, so there the mask's depth does the cutting. Elsewhere it would
    // only hide what is to show through.
    renderer.applyAppearance(nullptr);
    const ScopedDepthMode depth(renderer, isTransparent() ? ZBufMode::Off : ZBufMode::Less);
    renderer.loadMatrix(modelView);
    renderer.drawGeometryToStencil(mask);
    m_maskDrawn = true;
}

Yx::Box _3StencilClipper::getBBox() const
{
    _3Geometry* mask = getGeometry();
    return mask ? mask->inqBBox() : Yx::Box();
}

} // namespace Yx3d
