/*
 * Draws a picture at a point of the scene by projecting that point to the window and placing a
 * quad there in pixels. The path runs from the matrix stack, whose top gives the point's place
 * relative to the eye, through placeInWindow, which turns it into a scale and an offset or rejects
 * it, to drawMarker, which draws under that matrix. The centre and size from setCenter have to
 * agree with the quad's geometry, because both the offset and the visibility test are computed
 * from them.
 */
#include "view3d/shapes/_3Point2d.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

constexpr float NearPlane = -1;
/// A point that is this close to the eye's plane has no place in the window.
constexpr float LeastDepth = 0.000005f;

/// 1 while a unit at that distance takes a twentieth of the view's width or more, and never below a hundredth.
float calcLOD(const Camera& camera, float distance)
{
    // A part of 0.02 of the width gives 20 * 0.02 = 0.4, and 0.0001 is raised to 0.01.
    return float(std::clamp(20 * camera.getWindowPartX(1, distance), 0.01, 1.0));
}

/// Where correspondences are chosen, nothing may hide a marker.
bool keepsMarkersInFront(const Draw3dInfo& info)
{
    if (info.getViewerRole() == Yx::ViewerRole::Correspondence)
        return true;
    const iRender3D* renderer = info.getRenderer3D();
    const OglViewer* view = OglViewer::of(renderer);
    return view && Yx::theApp()->getCorrespondenceSplitviewManager()->isRelevantView(Yx::BaseViewer::getViewer(view));
}

} // namespace

void _3Point2d::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // Centre and size are plain members and not attributes, so a duplicate takes them over here.
    if (const auto* original = dynamicCast<_3Point2d>(source))
        setCenter(original->m_center, original->m_size.x, original->m_size.y);
}

int _3Point2d::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    const Mat4f toEye = info.getMatrixStack().top();
    const Vec3f fromEye = toEye.getTranslation();
    const auto camera = isVisible(info) ? cameraOf(info) : nullptr;
    if (camera && std::abs(fromEye.z) >= LeastDepth) {
        if (const auto placement = placeInWindow(info, *camera, fromEye))
            drawMarker(info, *placement);
        if (showsName(*this, info))
            drawObjNameBelow(info, toEye);
    }
    return childrenVisit(*this);
}

std::optional<Mat4f> _3Point2d::placeInWindow(const Draw3dInfo& info, const Camera& camera, const Vec3f& fromEye) const
{
    const Vec2i view = info.getViewSize();
    const Vec3f point = camera.fromCameraToClipSpace(fromEye, view.x, view.y);
    // Depth runs from -1 on the near plane to 1 on the far one, while x and y are already window
    // pixels.
    if (std::abs(point.z) > 1)
        return std::nullopt;

    // In front of the eye z is negative, hence the sign.
    const float scale = calcLOD(camera, -fromEye.z);
    // With scale 0.5, centre (8, 8) and the point at (101, 50), the corner is (96, 46).
    const Vec2f corner = Vec2f(point.x - 1, point.y) - Vec2f(m_center) * scale, size = Vec2f(m_size) * scale;
    if (corner.x > float(view.x) || corner.y > float(view.y) || corner.x + std::round(size.x) < 0 ||
        corner.y + std::round(size.y) < 0)
        return std::nullopt;

    Mat4f placement = Mat4f::scaling({scale, scale, 1});
    // At the near plane's depth the marker wins the depth test against whatever lies behind that
    // plane.
    placement.setTranslation({corner.x, corner.y, keepsMarkersInFront(info) ? NearPlane : point.z});
    return placement;
}

void _3Point2d::drawMarker(Draw3dInfo& info, const Mat4f& placement)
{
    iRender3D& renderer = *info.getRenderer3D();
    renderer.applyAppearance(inqAppearance(info));
    // A panorama's depth is not that of the scene.
    renderer.applyDepthStencilState(info.getViewerRole() == Yx::ViewerRole::QuickView ? ZBufMode::Off : ZBufMode::Less);
    {
        // The block ends pixel space and the unlit state before the name is drawn with lighting.
        const ScopedLighting unlit(renderer, false);
        const PixelSpace pixels(renderer);
        renderer.loadMatrix(placement);
        renderer.drawObject(*this);
    }
    if (showsName(*this, info)) {
        const ScopedLighting lit(renderer, true);
        drawObjNameBelow(info, placement);
    }
    renderer.applyAppearance(nullptr);
}

SmartPtr<_3Appearance> _3Point2d::inqAppearance(const Draw3dInfo& info)
{
    // Without a models context, or without a selected look in it, a selected marker falls back to
    // its ordinary appearance.
    const auto context = looksSelected(*this, info) ? _3Models::context() : nullptr;
    const auto selected = context ? context->pointSelectedAppearance.get() : nullptr;
    return selected ? selected : appearanceToDraw(*this, info);
}

} // namespace Yx3d
