#include "view3d/interaction/ClickedPoint.h"

#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "points/scan/View3dPtsCollector.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <limits>

namespace Yx3d {
namespace {

/// How far a depth point may be from the scan point that it is taken for.
constexpr double SnapRadius = 0.1;

/// The scan point under `pixel`, in global coordinates. The depths are those of the scan points alone: what effects
/// such as gap filling make of them lies in front of the points, by centimetres at a slant.
std::optional<Vec3d<double>> scanPointAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& depths, int radius)
{
    depths.beginUsageIfNecessary(SmartPtr(&view), true);
    depths.readPixelsFromBuffer(pixel, radius);
    if (!depths.hasSelectedPoint())
        return std::nullopt;
    // A drawn point lies off its scan points by up to half its octree cell: at 10 m, more than a centimetre.
    const bool onScan = depths.takeScanPoint();
    const Vec3d<double> picked = depths.getSelectedPointInGlobalCS();
    // The depth is that of a drawn disc: the scan point nearest to it is what was meant.
    if (const Vec3d<double> snapped =
            Yx::View3dPtsCollector::getPointFromActiveView(picked, SnapRadius, Yx::View3dPtsCollector::ScannerReach);
        snapped != Vec3d<double>())
        return snapped;
    return onScan ? std::optional(picked) : std::nullopt;
}

/// What is taken of a point-like object, such as a sphere: its position, or the point of its surface that is hit.
enum class OfAPoint { Position, Surface };

std::optional<Vec3d<double>> pointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                            OfAPoint ofAPoint, int radius)
{
    _3Root* root = view.getSceneRoot();
    const auto camera = root ? root->getCamera() : nullptr;
    const auto context = _3Models::context();
    _3ObjectSelector* selector = context ? context->get3ObjectSelector() : nullptr;
    if (!camera || !selector)
        return std::nullopt;
    const Vec3d<double> eye = Vec3d<double>(camera->getCamPos()) + root->getParentTranslation();

    // Only what a distance can be measured to.
    const auto notMeasurable = [](_3Object* node) {
        const auto object = node ? node->getCorrespondingYXObject() : nullptr;
        const Yx::AllocMain lock;
        return !object ||
               (!Yx::MeasureObject::isObjectLikePoint(*object) && !Yx::MeasureObject::isObjectLikeSurface(*object));
    };
    const PickDescriptor hit = selector->pick(&view, pixel, nullptr, notMeasurable, true);
    constexpr double Far = std::numeric_limits<float>::max();
    double objectDistance = Far;
    SmartPtr<Yx::Object> object;
    if (hit.hitObject) {
        const Yx::AllocMain lock;
        object = hit.hitObject->getCorrespondingYXObject();
        objectDistance = hit.distance > PickDescriptor::NoDistance ? (hit.hitPoint - eye).length() : 0;
    }

    const std::optional<Vec3d<double>> scanPoint = scanPointAt(view, pixel, scanDepths, radius);
    const double depthDistance = scanPoint ? (*scanPoint - eye).length() : Far;
    const Yx::AllocMain lock;
    // A nearer object wins; at the same distance the scan point does.
    if (object && !(scanPoint && depthDistance <= objectDistance)) {
        // The picked surface of a point-like object is that of a coarser shape than is drawn: its surface is read
        // from the drawn depths.
        if (Yx::MeasureObject::isObjectLikePoint(*object))
            return ofAPoint == OfAPoint::Position ? std::optional(Yx::MeasureObject::globalPositionOf(*object))
                                                  : std::nullopt;
        if (Yx::MeasureObject::isObjectLikeSurface(*object))
            return hit.hitPoint;
    }
    return scanPoint;
}

} // namespace

std::optional<Vec3d<double>> pointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths, int radius)
{
    return pointClickedAt(view, pixel, scanDepths, OfAPoint::Position, radius);
}

std::optional<Vec3d<double>> surfacePointClickedAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                                   DepthBufferSelector& drawnDepths, int radius)
{
    if (const auto clicked = pointClickedAt(view, pixel, scanDepths, OfAPoint::Surface, radius))
        return clicked;
    drawnDepths.beginUsageIfNecessary(SmartPtr(&view), false);
    drawnDepths.readPixelsFromBuffer(pixel, radius);
    if (!drawnDepths.takeScanPoint())
        return std::nullopt;
    return drawnDepths.getSelectedPointInGlobalCS();
}

std::optional<Vec3d<double>> surfacePointClickedAt(OglViewer& view, Vec2i pixel, int radius)
{
    const auto scanDepths = make<DepthBufferSelector>(), drawnDepths = make<DepthBufferSelector>();
    const Yx::OnScopeExit end([&] {
        scanDepths->endUsage();
        drawnDepths->endUsage();
    });
    return surfacePointClickedAt(view, pixel, *scanDepths, *drawnDepths, radius);
}

namespace {

std::optional<Vec3f> inTheViewsScene(const OglViewer& view, const std::optional<Vec3d<double>>& global)
{
    if (!global)
        return std::nullopt;
    const _3Root* root = view.getSceneRoot();
    return Vec3f(*global - (root ? root->getParentTranslation() : Vec3d<double>()));
}

} // namespace

std::optional<Vec3f> surfacePointInViewAt(OglViewer& view, Vec2i pixel, int radius)
{
    return inTheViewsScene(view, surfacePointClickedAt(view, pixel, radius));
}

std::optional<Vec3f> surfacePointInViewAt(OglViewer& view, Vec2i pixel, DepthBufferSelector& scanDepths,
                                          DepthBufferSelector& drawnDepths, int radius)
{
    return inTheViewsScene(view, surfacePointClickedAt(view, pixel, scanDepths, drawnDepths, radius));
}

Vec3f towardsTheEye(OglViewer& view, const Vec3f& pointInView)
{
    const _3Root* root = view.getSceneRoot();
    const auto camera = root ? root->getCamera() : nullptr;
    if (!camera)
        return {};
    return camera->isOrthographic() ? -camera->extractCamDir() : camera->getCamPos() - pointInView;
}

} // namespace Yx3d
