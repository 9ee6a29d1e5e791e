/*
 * Finds the surface point under the mouse from the depth buffer, measures the sphere around it on
 * the screen, and collects the grabbed depths that lie inside. A mouse move runs the whole chain:
 * m_centre is set first, the pixel radius and bounds are derived from it, the depths within those
 * bounds are tested, and the result goes to the brush visual before the redraw. The visual hangs
 * in the view's secondary scene while the overlay is up, which m_overlayUp records. When another
 * supported viewer becomes active, the handler takes itself down and sets itself up again there.
 */
#include "view3d/selection/SphereHighlightHandler.h"

#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/_3BrushSelectionVis.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferGrabber.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {

namespace {

// Pixels added on each side of the sphere's screen bounds in x and y; the depth bounds stay as
// computed.
constexpr float BoundsMargin = 5;

} // namespace

SphereHighlightHandler::SphereHighlightHandler(int typeCode) : Base3dHandler(typeCode)
{
    init();
}

SphereHighlightHandler::~SphereHighlightHandler()
{
    remove();
}

ReadWriteLock& SphereHighlightHandler::getOtfPointsLock() const
{
    return m_brushVisual ? m_brushVisual->getLock() : m_fallbackLock;
}

void SphereHighlightHandler::init()
{
    m_currentViewer = Yx::BaseViewer::getActiveViewer();
    m_inputViewer = Yx::BaseViewer::getInputViewer();
    const auto view = getOglViewer();
    if (!view)
        return;
    const AllocScene lock(view.get(), AllocScene::getWriteContext());
    m_overlayUp = false;
    m_brushVisual = make<_3BrushSelectionVis>();
    m_brushVisual->setOglViewer(view.get());
    m_brushVisual->setDrawCursor(true);
    m_depthSelector = make<DepthBufferSelector>();
    computeRadiusAndBounds();
    // UnknownRadius is a marker and not a size; while it stands, the new visual keeps its initial
    // radius of 0 and draws no disc.
    if (m_cursorRadius != UnknownRadius)
        m_brushVisual->setCursorRadius(m_cursorRadius);
    m_brushPath = std::make_unique<Yx::BrushSelectionPath>(m_radius);
    m_highlightColor = {255, 255, 0, 160};
}

// The touching points are the ends of a chord at right angles to the line from the origin to the
// centre. For centre (0, 5) and radius 3, reach is 9 / 5 = 1.8, so the chord crosses that line at
// (0, 3.2); half its length is 2.4, which gives (2.4, 3.2) and (-2.4, 3.2). The distance is a
// divisor, so the centre must not be the origin.
void SphereHighlightHandler::computeCircleTouchingPoints(SVec2d<float> centre, float radius, SVec2d<float>& first,
                                                         SVec2d<float>& second)
{
    const float distance = centre.length();
    const SVec2d<float> unit = centre * (1 / distance);
    const float reach = radius * radius / distance;
    const SVec2d<float> foot = centre - unit * reach;
    // With the origin inside the circle there is no tangent and reach exceeds the radius; the
    // clamp keeps the root real, and both points then coincide.
    const float half = std::sqrt(std::max(0.f, radius * radius - reach * reach));
    const SVec2d<float> across(unit.y * half, -unit.x * half);
    first = foot + across;
    second = foot - across;
}

void SphereHighlightHandler::computeRadiusAndBounds()
{
    // An unknown radius and inverted bounds mean no result. The early returns below leave them so,
    // and getPointsInSphere then yields no points.
    m_cursorRadius = UnknownRadius;
    m_boundsMin = Vec3f(Yx::Box::Huge, Yx::Box::Huge, Yx::Box::Huge);
    m_boundsMax = -m_boundsMin;
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    if (!camera || m_centre.x == Yx::Box::Huge)
        return;
    const int width = view->getViewSizeX(), height = view->getViewSizeY();
    const Vec3f c = camera->getMatOut().transformPoint(m_centre);
    const float r = m_radius;
    // In camera coordinates the eye is the origin, so s is the squared length of a tangent from
    // the eye to the sphere. It is positive only with the eye outside; the negated test below also
    // turns away NaN.
    const float squared = c.squaredLength(), s = squared - r * r;
    if (!(s > 0) || r <= 0)
        return;

    SVec2d<float> t1, t2, t3, t4;
    computeCircleTouchingPoints({c.x, c.z}, r, t1, t2);
    computeCircleTouchingPoints({c.y, c.z}, r, t3, t4);
    // The first two points are the sphere's limits in the xz plane and keep the centre's y; the
    // other two are its limits in the yz plane and keep the centre's x.
    const Vec3f silhouette[] = {{t1.x, c.y, t1.y}, {t2.x, c.y, t2.y}, {c.x, t3.x, t3.y}, {c.x, t4.x, t4.y}};
    Yx::Box bounds;
    for (const Vec3f& point : silhouette)
        bounds.add(camera->fromCameraToClipSpace(point, width, height));
    const float root = std::sqrt(squared);
    // The visible outline is the circle where the tangents touch, which is smaller and nearer than
    // the sphere's middle. With the centre 5 away and radius 3, s is 16, the circle's radius 3 * 4
    // / 5 = 2.4 and its distance 16 / 5 = 3.2.
    const double part = camera->getWindowPartX(r * std::sqrt(s) / root, s / root);
    // With the eye inside the sphere or at its centre there is no outline to show.
    if (!bounds.min.isFinite() || !bounds.max.isFinite() || !std::isfinite(part))
        return;
    m_boundsMin = bounds.min - Vec3f(BoundsMargin, BoundsMargin, 0);
    m_boundsMax = bounds.max + Vec3f(BoundsMargin, BoundsMargin, 0);
    // The part is a fraction of the view's width: 0.05 of 1000 pixels gives 50. The upper limit
    // keeps a measured radius distinct from UnknownRadius and within the range of the cast.
    m_cursorRadius = unsigned(std::clamp(width * part, 0.0, double(UnknownRadius - 1)));
}

// Tests the pixels in the sphere's screen bounds one by one and keeps those whose depth leads back
// to a point within the radius of m_centre. The bounds already follow the cursor, so the parameter
// is not needed.
std::vector<Vec3f> SphereHighlightHandler::getPointsInSphere(Vec2i /*cursor*/) const
{
    if (m_boundsMin.x == Yx::Box::Huge || m_boundsMax.x == -Yx::Box::Huge || !m_depthSelector)
        return {};
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    if (!camera)
        return {};
    const int width = view->getViewSizeX(), height = view->getViewSizeY();
    const float squaredRadius = m_radius * m_radius;
    std::vector<Vec3f> points;
    // The render thread refills the depths, and after a resize they may not have the view's size yet.
    const std::scoped_lock lock(OglViewer::csDepthGrabbers);
    const DepthBufferGrabber* grabber = m_depthSelector->getDepthBufferGrabber();
    if (!grabber || grabber->depth.size() < size_t(grabber->width) * size_t(grabber->height))
        return {};
    // Clipping to both the view and the grabber keeps the index inside the depth array. The upper
    // ends are exclusive: bounds from -3 to 42.7 scan columns 0 to 41.
    const int x0 = std::max(0, int(m_boundsMin.x)), x1 = std::min({width, grabber->width, int(m_boundsMax.x)});
    const int y0 = std::max(0, int(m_boundsMin.y)), y1 = std::min({height, grabber->height, int(m_boundsMax.y)});
    if (x1 <= x0 || y1 <= y0)
        return {};
    points.reserve(size_t(x1 - x0) * size_t(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Depths run from -1 to 1. The rounding below drops those within about 0.000005 of -1
            // and 0.0000005 of 1.
            const float depth = grabber->depth[size_t(y) * size_t(grabber->width) + size_t(x)];
            // Depths that round to the near or the far plane were not drawn.
            if (!(depth > -1 && std::roundf((depth + 1) * 100000) != 0 && depth < 1 &&
                  std::roundf((depth - 1) * 1000000) != 0))
                continue;
            const Vec3d<double> point = camera->fromDepthBufferToWorld({x, y}, depth, width, height);
            if ((Vec3f(point) - m_centre).squaredLength() <= squaredRadius)
                points.emplace_back(point);
        }
    }
    return points;
}

bool SphereHighlightHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    const auto view = getOglViewer();
    const auto* spatial = dynamicCast<Yx::Base3dViewer>(m_currentViewer.get());
    if (!view || !spatial || !spatial->isHighlightingEnabled() || !m_depthSelector || !m_brushVisual)
        return false;
    m_depthSelector->beginUsageIfNecessary(view, true);
    m_depthSelector->readPixelsFromBuffer(point, 1);
    // With no surface under the cursor the disc and the points of the last move are wiped, and the
    // move still counts as handled.
    if (!m_depthSelector->hasSelectedPoint()) {
        m_brushVisual->setDrawCursor(false);
        m_brushVisual->clearPoints();
        updateScene();
        return true;
    }
    m_centre = m_depthSelector->getSelectedPointInViewCS();
    computeRadiusAndBounds();
    updateVisualizationNode(point, getPointsInSphere(point), m_cursorRadius);
    m_brushVisual->setDrawCursor(true);
    // This path returns before updateScene, so an override of OnLButtonMove has to ask for the
    // redraw itself.
    if (flags & Yx::MouseFlag::LeftButton)
        return OnLButtonMove(flags, point);
    updateScene();
    return true;
}

void SphereHighlightHandler::updateVisualizationNode(Vec2i point, const std::vector<Vec3f>& points,
                                                     unsigned cursorRadius)
{
    const auto view = getOglViewer();
    if (!view || !m_brushVisual)
        return;
    // Mouse rows count from the top, the visual's from the bottom: in a view 600 high, y = 100
    // becomes 500.
    m_brushVisual->setCursorPos({point.x, view->getViewSizeY() - point.y});
    m_brushVisual->setVisible(true);
    m_brushVisual->setCursorRadius(cursorRadius);
    if (!m_brushPath)
        return;
    m_brushPath->clearPath();
    m_brushPath->setRadius(m_radius);
    m_brushPath->addPathPoint(m_centre);
    // clearPoints takes the visual's lock itself, so it has to finish before the same lock is
    // taken below.
    m_brushVisual->clearPoints();
    const std::unique_lock lock(getOtfPointsLock());
    m_brushVisual->setPointsColor(m_highlightColor);
    for (const Vec3f& inside : points)
        m_brushVisual->addPoint(inside);
}

void SphereHighlightHandler::updateScene()
{
    const auto view = getOglViewer();
    if (!view)
        return;
    // Also the mode assumed without a context or loader, which leads to updateMoreDetails below.
    int displayMode = Yx::PointLoadHandler::Progressive;
    {
        const Yx::AllocMain lock;
        const auto context = Yx::Models::theContext();
        if (const auto loader = context ? context->getPointLoadHandler() : nullptr)
            displayMode = loader->getDisplayMode();
    }
    // In OverlayOnly mode the picture below can stay, so drawing the secondary scene is enough
    // once the overlay is up; before that the whole view is drawn.
    if (displayMode != Yx::PointLoadHandler::OverlayOnly)
        view->updateMoreDetails(true);
    else if (m_overlayUp)
        view->updateSecondary(true);
    else
        view->update(true);
}

void SphereHighlightHandler::initOverlay()
{
    const auto view = getOglViewer();
    // A posted retry passes this check again, so it does nothing if the overlay has come up
    // meanwhile.
    if (m_overlayUp || !view || !m_brushVisual)
        return;
    // The retry carries a SmartPtr to the handler, which keeps it alive until the UI thread gets
    // there.
    if (Yx::holdsModelLock() || AllocScene::isViewerLockedByCallingThread(view)) {
        // Not now: the picture cannot be grabbed under these locks.
        Yx::postToUiThread([self = SmartPtr(this)] { self->initOverlay(); });
        return;
    }
    // Called before the scene's write lock is taken, because the picture cannot be grabbed under
    // it.
    if (_3Root* secondary = view->beginStillOverlay()) {
        const AllocScene lock(view.get(), AllocScene::getWriteContext());
        secondary->addChild(m_brushVisual);
        m_brushVisual->setSecondScene(true);
        m_brushVisual->setVisible(true);
    }
    m_overlayUp = true;
    updateScene();
}

void SphereHighlightHandler::removeOverlay()
{
    if (!m_overlayUp || !m_brushVisual || !Yx::BaseViewer::isKnownViewer(m_currentViewer))
        return;
    if (const auto view = getOglViewer()) {
        m_brushVisual->setVisible(false);
        {
            // The scope ends the write lock before the grabber and the secondary scene are
            // released.
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            m_brushVisual->remove();
        }
        view->releaseScreenGrabber();
        view->releaseSecondaryScene();
    }
    m_overlayUp = false;
}

void SphereHighlightHandler::remove()
{
    removeOverlay();
    if (m_brushVisual)
        m_brushVisual->setDrawCursor(false);
    m_brushPath.reset();
    if (Yx::BaseViewer::isKnownViewer(m_currentViewer)) {
        if (const auto view = getOglViewer(); view && m_brushVisual) {
            view->abortRender();
            m_brushVisual->deactivateDrawSelectionMap();
            m_brushVisual->setSelectionMap(nullptr);
            view->update(true);
        }
    }
    if (m_depthSelector)
        m_depthSelector->endUsage();
    // Without a selector OnMouseMove declines its moves until init makes a new one.
    m_depthSelector = nullptr;
}

bool SphereHighlightHandler::OnSize(Vec2i)
{
    // The grabbed picture belongs to the old size, so the overlay is taken down and begun again.
    removeOverlay();
    initOverlay();
    return true;
}

void SphereHighlightHandler::informActivated(bool active)
{
    const auto view = getOglViewer();
    if (!view) {
        Base3dHandler::informActivated(active);
        return;
    }
    // Deactivating keeps the selector and the path for the next activation; remove is what drops
    // them.
    if (!active && m_brushVisual) {
        removeOverlay();
        if (m_depthSelector)
            m_depthSelector->endUsage();
        m_brushVisual->deactivateDrawSelectionMap();
        m_brushVisual->setSelectionMap(nullptr);
        Base3dHandler::informActivated(false);
        return;
    }
    Base3dHandler::informActivated(active);
    if (!active)
        return;
    if (m_depthSelector)
        m_depthSelector->beginUsage(view, true);
    for (const auto& viewer : Yx::BaseViewer::getViewerList() | std::views::reverse) {
        if (isViewerSupported(viewer))
            viewer->setCursor(getCursorShape());
    }
    if (m_currentViewer)
        m_currentViewer->updateStatusBar({0, 0});
    if (!m_overlayUp)
        initOverlay();
}

bool SphereHighlightHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (active == m_currentViewer || !isViewerSupported(active))
        return false;
    // The teardown works on m_currentViewer, so it has to come before init, which overwrites that
    // with the new viewer.
    informActivated(false);
    remove();
    init();
    informActivated(true);
    return true;
}

} // namespace Yx3d
