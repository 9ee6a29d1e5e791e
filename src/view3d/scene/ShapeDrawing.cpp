/*
 * Decides whether and how a node is drawn, and hands its geometry to the renderer. Selection
 * reaches these functions in two ways: by the node's own highlight flag, or by the highlight mode
 * in the `Draw3dInfo`, which also covers nodes under a selected one.
 */
#include "view3d/scene/ShapeDrawing.h"

#include "Renderer3D/Draw3dInfo.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"

namespace Yx3d {

bool isCulled(const Yx::Box& box, const Mat4f& toEye, const Draw3dInfo& info)
{
    // Without a camera there is nothing to test against, so the box counts as visible.
    const auto camera = info.frustumCulling() ? cameraOf(info) : nullptr;
    return camera && !camera->isBoxIntersectingFrustum(box.transform(toEye));
}

bool looksSelected(const _3Object& node, const Draw3dInfo& info)
{
    return node.isHighlighted() || (info.highlightMode() & Highlight::Look);
}

bool showsName(const _3Object& node, const Draw3dInfo& info)
{
    return node.getVisibleNameFlg() && !info.getRenderer3D()->isSelectionFrame();
}

SmartPtr<_3Appearance> appearanceToDraw(_3Object& node, const Draw3dInfo& info)
{
    if (looksSelected(node, info))
        return node.setSelectionAppearance(node.getAppearance());
    return node.getAppearance();
}

void drawSelection(_3Object& node, const Mat4f& parentToEye, Draw3dInfo& info)
{
    // `Highlight::Look` alone is not enough here: a node under a selected one takes on the
    // selected look, but gets no box of its own.
    if (node.isHighlighted() || (info.highlightMode() & Highlight::Marker)) {
        const auto camera = cameraOf(info);
        node.visualizeSelection(camera ? parentToEye * camera->getMatIn() : parentToEye, info);
    }
}

void drawSelectionAndName(_3Object& node, const Mat4f& parentToEye, Draw3dInfo& info)
{
    drawSelection(node, parentToEye, info);
    if (showsName(node, info))
        node.drawObjNameBelow(info, parentToEye);
}

void drawShape(_3Object& node, _3Appearance* appearance, const Mat4f& toEye, Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    // Appearance and matrix are state of the renderer, so both must be set before the object is
    // drawn.
    renderer.applyAppearance(appearance);
    renderer.loadMatrix(toEye);
    renderer.drawObject(node);
}

} // namespace Yx3d
