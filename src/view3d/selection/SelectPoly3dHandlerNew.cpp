#include "view3d/selection/SelectPoly3dHandlerNew.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "points/selection/PointSelection.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/JobResultLink.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Keys.h"
#include "window/Surface.h"

namespace Yx3d {

namespace {

constexpr Rgba8 LineColor{255, 255, 0, 50};
constexpr double WheelZoomPerUnit = 1.0 / 2400;

Vec2i roundedPixel(double x, double y)
{
    return {int(std::lround(x)), int(std::lround(y))};
}

} // namespace

SelectPoly3dHandlerNew::SelectPoly3dHandlerNew(int typeCode) : Base3dHandler(typeCode)
{
    for (const auto& viewer : Yx::BaseViewer::getViewerList() | std::views::reverse) {
        if (isViewerSupported(viewer))
            viewer->setCursor(Yx::CursorId::SelectRegion3d);
    }
    init();
}

SelectPoly3dHandlerNew::~SelectPoly3dHandlerNew()
{
    removeOverlay();
    if (const auto view = getOglViewer())
        view->update(true);
    observeCamera(false);
}

void SelectPoly3dHandlerNew::init()
{
    m_activeViewer = Yx::BaseViewer::getActiveViewer();
    m_inputViewer = Yx::BaseViewer::getInputViewer();
    observeCamera(true);
}

void SelectPoly3dHandlerNew::observeCamera(bool observe)
{
    if (m_observedCamera)
        m_observedCamera->attr(Camera::CameraTransform).rmObserver(this);
    m_observedCamera = nullptr;
    const auto view = getOglViewer();
    if (!observe || !view)
        return;
    if ((m_observedCamera = view->getSceneCamera()))
        m_observedCamera->attr(Camera::CameraTransform).addObserver(this, Yx::Priority::Normal);
}

void SelectPoly3dHandlerNew::blockPointLoaderUpdates()
{
    const auto context = Yx::Models::theContext();
    if (context && !m_pointLoaderBlock)
        m_pointLoaderBlock = std::make_unique<Yx::BlockPointLoadingRenderUpdates>(context->getPointLoadHandler().get());
}

void SelectPoly3dHandlerNew::unblockPointLoaderUpdates()
{
    m_pointLoaderBlock.reset();
}

bool SelectPoly3dHandlerNew::OnLButtonDown(unsigned, Vec2i)
{
    if (!getOglViewer())
        return false;
    // The loader stays blocked from the first corner until the selection is made.
    if (m_corners.empty())
        blockPointLoaderUpdates();
    return true;
}

bool SelectPoly3dHandlerNew::OnLButtonUp(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    if (std::exchange(m_ignoreNextRelease, false))
        return true;
    if (!m_overlay)
        return false;
    m_overlay->setMode(_3Polygon2d::LINE_STRIP);
    m_corners.emplace_back(point.x, point.y);
    updateLines(point);
    return true;
}

bool SelectPoly3dHandlerNew::OnMouseMove(unsigned, Vec2i point)
{
    if (!getOglViewer() || m_activeViewer != m_inputViewer)
        return false;
    if (m_overlay && m_overlay->getMode() == _3Polygon2d::LINE_STRIP && !m_overlay->getPolygon().empty())
        updateLines(point);
    return m_overlay != nullptr;
}

bool SelectPoly3dHandlerNew::OnLButtonDblClk(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    // The double click repeats the position of the click before it, which create_polygon counts once.
    m_corners.emplace_back(point.x, point.y);
    if (m_corners.size() > 2)
        create_polygon();
    m_corners.clear();
    m_ignoreNextRelease = true;
    return true;
}

bool SelectPoly3dHandlerNew::OnKeyUp(unsigned key)
{
    if (acceptKeyEvents() && key == Yx::Key::Escape) {
        OnEscKey();
        return true;
    }
    return false;
}

bool SelectPoly3dHandlerNew::OnRButtonUp(unsigned, Vec2i)
{
    return OnEscKey();
}

bool SelectPoly3dHandlerNew::OnEscKey()
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    if (m_overlay && m_overlay->getMode() == _3Polygon2d::LINE_STRIP && !m_corners.empty()) {
        if (m_overlay->getVisibleFlg()) {
            m_overlay->setVisible(false);
            m_corners.clear();
        }
        view->updateSecondary(true);
        return true;
    }
    leave();
    return false;
}

bool SelectPoly3dHandlerNew::OnMouseWheel(unsigned, int delta, Vec2i)
{
    const auto view = getOglViewer();
    if (!view || !view->getNavigationCtrl())
        return false;
    updateScene();
    view->getNavigationCtrl()->zoomIn(float(delta * WheelZoomPerUnit), true);
    updateScene();
    if (m_activeViewer)
        m_activeViewer->updateCursor(view->getWnd()->screenToClient(Yx::InputState::getCursorPos()));
    return true;
}

bool SelectPoly3dHandlerNew::OnKillFocus()
{
    return m_inputViewer && Yx::BaseViewer::isKnownViewer(m_inputViewer) && isViewerSupported(m_inputViewer);
}

bool SelectPoly3dHandlerNew::OnActiveViewChanged()
{
    if (Yx::BaseViewer::getActiveViewer() == m_activeViewer)
        return false;
    leave();
    return true;
}

bool SelectPoly3dHandlerNew::OnInputViewChanged()
{
    const auto input = Yx::BaseViewer::getInputViewer();
    if (input == m_inputViewer)
        return false;
    if (!input)
        leave();
    m_inputViewer = input;
    return true;
}

void SelectPoly3dHandlerNew::informActivated(bool active)
{
    if (!active) {
        removeOverlay();
        Base3dHandler::informActivated(false);
        return;
    }
    Base3dHandler::informActivated(true);
    updateMouseCursor(Yx::CursorId::SelectRegion3d);
    if (m_activeViewer) {
        m_activeViewer->updateStatusBar({0, 0});
        if (!m_overlayReady) {
            m_corners.clear();
            initOverlay();
        }
    }
}

void SelectPoly3dHandlerNew::initOverlay()
{
    const auto view = getOglViewer();
    if (!view || m_overlayReady)
        return;
    if (_3Root* secondary = view->beginStillOverlay()) {
        m_overlay = make<_3Polygon2d>();
        m_overlay->setMode(_3Polygon2d::LINE_STRIP);
        const AllocScene lock(view.get(), AllocScene::getWriteContext());
        secondary->addChild(m_overlay);
        m_overlay->setVisible(true);
    }
    m_overlayReady = true;
    {
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        extract3dPolygonBoundary();
    }
    view->updateSecondary(true);
}

void SelectPoly3dHandlerNew::removeOverlay()
{
    const auto view = getOglViewer();
    if (view && m_overlayReady) {
        view->abortRender();
        {
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            view->deactivateScreenGrabber();
            if (m_overlay)
                m_overlay->remove();
        }
        view->releaseScreenGrabber();
        view->releaseSecondaryScene();
        m_overlayReady = false;
        view->update(true);
    }
    m_overlay = nullptr;
}

void SelectPoly3dHandlerNew::updateLines(Vec2i point)
{
    const auto view = getOglViewer();
    if (!view || m_corners.empty() || !m_overlay)
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points line{{double(point.x), height - point.y}};
    for (const auto& corner : m_corners | std::views::reverse)
        line.emplace_back(corner.x, height - corner.y);
    {
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        if (!m_overlay->getVisibleFlg())
            m_overlay->setVisible(true);
        m_overlay->setPolygon(std::move(line), 1.0, LineColor);
        extract3dPolygonBoundary();
    }
    view->updateSecondary(true);
}

void SelectPoly3dHandlerNew::updateScene()
{
    const auto view = getOglViewer();
    if (!view)
        return;
    {
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        extract3dPolygonBoundary();
    }
    if (m_overlayReady)
        view->updateSecondary(true);
    else
        view->update(true);
}

void SelectPoly3dHandlerNew::extract3dPolygonBoundary()
{
    if (!m_overlay)
        return;
    m_corners3d.clear();
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    if (!camera)
        return;
    const int width = view->getViewSizeX(), height = view->getViewSizeY();
    const double zNear = camera->getZNear();
    const auto addCorner = [&](Vec2i pixel) {
        m_corners3d.push_back(Vec3d<double>(Vec3f(camera->fromClipSpaceToWorld(pixel, -zNear, width, height))));
    };
    if (m_overlay->getMode() == _3Polygon2d::LINE_STRIP) {
        for (const auto& corner : m_corners)
            addCorner(roundedPixel(corner.x, height - corner.y));
    } else {
        for (const auto& corner : m_overlay->getPolygon())
            addCorner(roundedPixel(corner.x, corner.y));
    }
}

void SelectPoly3dHandlerNew::convert3dTo2d()
{
    const auto view = getOglViewer();
    if (!m_overlay || !view || !view->getSceneCamera())
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points projected;
    for (const auto& corner : m_corners3d) {
        const Vec3f window = view->fromWorldToClipSpace(Vec3f(corner));
        projected.emplace_back(window.x, window.y);
    }
    if (m_overlay->getMode() == _3Polygon2d::LINE_STRIP) {
        m_corners.clear();
        for (const auto& corner : projected)
            m_corners.emplace_back(corner.x, height - corner.y);
    }
    const AllocScene lock(view.get(), AllocScene::getReadContext());
    m_overlay->setPolygon(std::move(projected), -1.0, LineColor);
}

Yx::ExecReturn SelectPoly3dHandlerNew::changedNotify(const Yx::Notification& change)
{
    // The polygon changes under the scene lock, which may not be asked for under the model lock.
    if (Yx::holdsModelLock() || !Yx::MainThreadIdContainer::isMainThread())
        return Yx::deferToUiThread(change, *this);
    if (!change.attribute)
        return Yx::ExecReturn::Done;
    const auto view = getOglViewer();
    if (const auto* formula = dynamicCast<Yx::PtSelectionFormula>(change.container)) {
        if (change.token == Yx::JobObject::Complete && formula->isComplete() && view)
            view->update(true);
        return Yx::ExecReturn::Done;
    }
    // Only while this is the view's current handler.
    const bool isCurrent = getViewer() && getViewer()->getEventHandler() == this;
    if (isCurrent && m_overlay && isA<Camera>(change.container) && change.token == Camera::CameraTransform) {
        const bool drawn = m_overlay->getMode() == _3Polygon2d::CLOSED_POLYGON ||
                           (m_overlay->getMode() == _3Polygon2d::LINE_STRIP && m_corners.size() >= 2);
        if (drawn)
            convert3dTo2d();
        m_overlay->setVisible(drawn);
        if (view)
            view->updateSecondary(true);
    }
    return Yx::ExecReturn::Done;
}

Vec3d<double> SelectPoly3dHandlerNew::calcNormal() const
{
    if (m_corners.size() < 3)
        return {};
    double z = 0;
    const SVec2d<double>& first = m_corners.front();
    for (size_t i = 1; i + 1 < m_corners.size(); ++i) {
        const SVec2d<double>& a = m_corners[i];
        const SVec2d<double>& b = m_corners[i + 1];
        z += (a.x - first.x) * (b.y - first.y) - (b.x - first.x) * (a.y - first.y);
    }
    return {0, 0, z};
}

void SelectPoly3dHandlerNew::create_polygon()
{
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    _3Root* root = view ? view->getSceneRoot() : nullptr;
    if (!camera || !root || !m_overlay)
        return;
    const float width = float(view->getViewSizeX()), height = float(view->getViewSizeY());

    // Of equal corners the last one keeps its place.
    std::vector<Vec2f> corners;
    for (size_t i = 0; i < m_corners.size(); ++i) {
        const auto& corner = m_corners[i];
        if (std::none_of(m_corners.begin() + i + 1, m_corners.end(),
                         [&](const auto& later) { return later == corner; }))
            corners.emplace_back(2 * float(corner.x) * (1 / width) - 1,
                                 2 * (height - float(corner.y)) * (1 / height) - 1);
    }
    m_overlay->setVisible(false);
    view->updateSecondary(true);
    if (calcNormal().z > 0)
        std::ranges::reverse(corners);

    const Mat4f viewProjection = camera->getMatOut() * camera->getPMat();
    Mat4f localToGlobal;
    {
        const Yx::AllocMain lock;
        localToGlobal = root->getTrafoOut();
        const Vec3d<double> translation = root->getParentTranslation();
        localToGlobal[12] = float(translation.x), localToGlobal[13] = float(translation.y);
        localToGlobal[14] = float(translation.z), localToGlobal[15] = 1;
    }
    const Yx::PolygonFrustum frustum(std::move(corners), viewProjection, localToGlobal, true, camera->getZNear(),
                                     camera->getZFar());
    const auto attributes = make<Yx::PolygonFrustumAttributes>();
    Yx::writeToAttributes(frustum, attributes);

    const auto selectionJob = make<Yx::Polygon3dSelectionJob>();
    const auto wrapper = make<Yx::ResultWrapperJob>();
    setJobResultLink(wrapper.get(), attributes);
    selectionJob->setPermanentInput(0, wrapper, 1);
    const auto formula = make<Yx::PtSelectionFormula>();
    formula->setPermanentInput(0, selectionJob, 0);
    formula->attr(Yx::JobObject::Complete).addObserver(this, Yx::Priority::Early);

    if (const auto app = Yx::Models::the()->getAppInterface())
        app->applySelectionFormula(formula, app->getCurrentSelectionMode(), nullptr);
    unblockPointLoaderUpdates();
    view->update(true);
}

} // namespace Yx3d
