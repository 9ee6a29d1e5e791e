/*
 * Draws a visible point with its selection and its name under the matrix on top of the stack, and
 * returns the children's visit even when hidden.
 */
#include "view3d/shapes/_3Point.h"

#include "Renderer3D/Draw3dInfo.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/ShapeDrawing.h"

namespace Yx3d {

int _3Point::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    if (isVisible(info)) {
        const Mat4f toEye = info.getMatrixStack().top();
        drawSelectionAndName(*this, toEye, info);
        drawShape(*this, appearanceToDraw(*this, info), toEye, info);
        info.getRenderer3D()->applyAppearance(nullptr);
    }
    return childrenVisit(*this);
}

} // namespace Yx3d
