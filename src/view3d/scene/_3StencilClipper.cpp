#include "view3d/scene/_3StencilClipper.h"

#include "Renderer3D/Draw3dInfo.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

int _3StencilClipper::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    if (isVisible(info))
        drawMask(info);
    return result;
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
    renderer.loadMatrix(modelView);
    if (!renderer.isSelectionFrame())
        renderer.drawGeometryToStencil(mask);
}

Yx::Box _3StencilClipper::getBBox() const
{
    _3Geometry* mask = getGeometry();
    return mask ? mask->inqBBox() : Yx::Box();
}

} // namespace Yx3d
