#include "view3d/scene/_3StencilClipper.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

int _3StencilClipper::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    if (getVisibleFlg() && hasVisibleChild(info))
        drawMask(info);
    return result;
}

int _3StencilClipper::draw3dDone(Draw3dInfo& info)
{
    if (std::exchange(m_maskDrawn, false))
        info.getRenderer3D()->clearStencil();
    return Base::draw3dDone(info);
}

bool _3StencilClipper::hasVisibleChild(const Draw3dInfo& info) const
{
    return std::ranges::any_of(getChildren(), [&](const auto& child) {
        const auto* node = dynamicCast<_3Object>(child.get());
        return node && node->isVisible(info);
    });
}

void _3StencilClipper::drawMask(Draw3dInfo& info)
{
    _3Geometry* mask = getGeometry();
    if (!mask)
        return;
    const Mat4f& modelView = info.getMatrixStack().top();
    const auto camera = info.frustumCulling() ? info.getCamera() : nullptr;
    if (camera && !camera->isBoxIntersectingFrustum(getBBox().transform(modelView)))
        return;

    iRender3D& renderer = *info.getRenderer3D();
    if (renderer.isSelectionFrame())
        return;
    // Without depth: the mask would hide what is to show through it.
    renderer.applyAppearance(nullptr);
    const ScopedDepthMode noDepth(renderer, ZBufMode::Off);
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
