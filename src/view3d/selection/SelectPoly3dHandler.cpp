#include "view3d/selection/SelectPoly3dHandler.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/Delete3dPtVisitor.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"
#include "window/PopupMenu.h"
#include "window/Surface.h"

namespace Yx3d {

namespace {

constexpr Rgba8 PolygonColor{255, 255, 0, 50};

const Yx::PopupMenu& deletorMenu()
{
    static const Yx::PopupMenu menu("Deletor", {{SelectPoly3dHandler::ID_DEL_INS_SEL, "Delete Inside Selection"},
                                                {SelectPoly3dHandler::ID_DEL_OUT_SEL, "Delete Outside Selection"},
                                                {SelectPoly3dHandler::ID_REM_SEL, "Clear Selection"}});
    return menu;
}

Vec2i roundedPixel(double x, double y)
{
    return {int(std::lround(x)), int(std::lround(y))};
}

} // namespace

SelectPoly3dHandler::SelectPoly3dHandler(int typeCode) : Base3dHandler(typeCode)
{
    updateMouseCursor(Yx::CursorId::SelectRegion3d);
    init();
}

SelectPoly3dHandler::~SelectPoly3dHandler()
{
    removeOverlay();
    observeCamera(false);
    if (const auto view = getOglViewer())
        view->update(true);
}

void SelectPoly3dHandler::init()
{
    m_activeViewer = Yx::BaseViewer::getActiveViewer();
    m_inputViewer = Yx::BaseViewer::getInputViewer();
    observeCamera(true);
    initOverlay();
}

void SelectPoly3dHandler::observeCamera(bool observe)
{
    if (m_observedCamera)
        m_observedCamera->attr(Camera::CameraTransform).rmObserver(this);
    m_observedCamera = nullptr;
    const auto view = getOglViewer();
    if (observe && view && (m_observedCamera = view->getSceneCamera()))
        m_observedCamera->attr(Camera::CameraTransform).addObserver(this, Yx::Priority::Normal);
}

void SelectPoly3dHandler::initOverlay()
{
    const auto view = getOglViewer();
    if (m_overlayActive || !view)
        return;
    if (!view->getScreenGrabber())
        view->createScreenGrabber();
    view->activateScreenGrabber();
    if (!view->isFrameDirty())
        view->grabScreen();
    if (!view->getSecondarySceneRoot())
        view->createSecondaryScene();
    if (_3Root* secondary = view->getSecondarySceneRoot()) {
        m_polygon = make<_3Polygon2d>();
        m_polygon->setMode(_3Polygon2d::LINE_STRIP);
        m_polygon->setVisible(true);
        const AllocScene lock(view.get(), AllocScene::getWriteContext());
        secondary->addChild(m_polygon);
    }
    m_overlayActive = true;
    extract3dPolygonBoundary();
    view->updateSecondary(true);
}

void SelectPoly3dHandler::removeOverlay()
{
    const auto view = Yx::BaseViewer::isKnownViewer(m_activeViewer) ? getOglViewer() : nullptr;
    if (view && m_overlayActive) {
        view->abortRender();
        {
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            view->deactivateScreenGrabber();
            if (m_polygon)
                m_polygon->remove();
        }
        view->releaseSecondaryScene();
        view->releaseScreenGrabber();
        view->update(true);
    }
    m_overlayActive = false;
    m_polygon = nullptr;
}

bool SelectPoly3dHandler::OnLButtonUp(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    if (std::exchange(m_skipNextButtonUp, false))
        return true;
    if (!m_polygon)
        return false;
    m_polygon->setMode(_3Polygon2d::LINE_STRIP);
    m_clicked.emplace_back(point.x, point.y);
    updateLines(point);
    return true;
}

bool SelectPoly3dHandler::OnMouseMove(unsigned, Vec2i point)
{
    if (!getOglViewer() || m_inputViewer != m_activeViewer)
        return false;
    if (m_polygon && m_polygon->getMode() == _3Polygon2d::LINE_STRIP && !m_polygon->getPolygon().empty())
        updateLines(point);
    return m_polygon != nullptr;
}

void SelectPoly3dHandler::updateLines(Vec2i cursor)
{
    const auto view = Yx::BaseViewer::isKnownViewer(m_activeViewer) ? getOglViewer() : nullptr;
    if (!view || m_clicked.empty() || !m_polygon)
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points line{{double(cursor.x), height - cursor.y}};
    for (const auto& point : m_clicked | std::views::reverse)
        line.emplace_back(point.x, height - point.y);
    {
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        if (!m_polygon->getVisibleFlg())
            m_polygon->setVisible(true);
        m_polygon->setPolygon(std::move(line), 1.0, PolygonColor);
        extract3dPolygonBoundary();
    }
    view->updateSecondary(true);
}

bool SelectPoly3dHandler::OnLButtonDblClk(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    // The click before has added the same point already, which create_polygon counts once.
    m_clicked.emplace_back(point.x, point.y);
    if (m_clicked.size() > 2)
        create_polygon();
    m_clicked.clear();
    m_skipNextButtonUp = true;
    return true;
}

void SelectPoly3dHandler::create_polygon()
{
    const auto view = getOglViewer();
    if (!view || !m_polygon)
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points corners;
    for (size_t i = 0; i < m_clicked.size(); ++i) {
        const auto& point = m_clicked[i];
        if (std::none_of(m_clicked.begin() + i + 1, m_clicked.end(), [&](const auto& later) { return later == point; }))
            corners.emplace_back(point.x, height - point.y);
    }
    if (corners.size() > 2) {
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        m_polygon->setMode(_3Polygon2d::CLOSED_POLYGON);
        m_polygon->setPolygon(std::move(corners), -1.0, PolygonColor);
        extract3dPolygonBoundary();
        m_polygon->setVisible(true);
    }
    view->updateSecondary(true);
}

void SelectPoly3dHandler::extract3dPolygonBoundary()
{
    if (!m_polygon)
        return;
    m_boundary.clear();
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    if (!camera)
        return;
    const int width = view->getViewSizeX(), height = view->getViewSizeY();
    const double zNear = camera->getZNear();
    const auto add = [&](Vec2i pixel) {
        m_boundary.emplace_back(camera->fromClipSpaceToWorld(pixel, -zNear, width, height));
    };
    if (m_polygon->getMode() == _3Polygon2d::LINE_STRIP) {
        for (const auto& point : m_clicked)
            add(roundedPixel(point.x, height - point.y));
    } else {
        for (const auto& point : m_polygon->getPolygon())
            add(roundedPixel(point.x, point.y));
    }
}

void SelectPoly3dHandler::convert3dTo2d()
{
    const auto view = getOglViewer();
    if (!m_polygon || !view || !view->getSceneCamera())
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points projected;
    for (const Vec3f& corner : m_boundary) {
        const Vec3f window = view->fromWorldToClipSpace(corner);
        projected.emplace_back(window.x, window.y);
    }
    if (m_polygon->getMode() == _3Polygon2d::LINE_STRIP) {
        m_clicked.clear();
        for (const auto& point : projected)
            m_clicked.emplace_back(point.x, height - point.y);
    }
    const AllocScene lock(view.get(), AllocScene::getReadContext());
    m_polygon->setPolygon(std::move(projected), -1.0, PolygonColor);
}

void SelectPoly3dHandler::updateScene()
{
    const auto view = getOglViewer();
    if (!view)
        return;
    extract3dPolygonBoundary();
    if (m_overlayActive)
        view->updateSecondary(true);
    else
        view->update(true);
}

Yx::ExecReturn SelectPoly3dHandler::changedNotify(const Yx::Notification& change)
{
    // The polygon changes under the scene lock, which may not be asked for under the model lock.
    if (Yx::holdsModelLock() || !Yx::MainThreadIdContainer::isMainThread())
        return Yx::deferToUiThread(change, *this);
    const bool isCurrent = getViewer() && getViewer()->getEventHandler() == this;
    if (!isCurrent || !change.attribute || !isA<Camera>(change.container) || change.token != Camera::CameraTransform ||
        !m_polygon)
        return Yx::ExecReturn::Done;
    const bool drawn = m_polygon->getMode() == _3Polygon2d::CLOSED_POLYGON ||
                       (m_polygon->getMode() == _3Polygon2d::LINE_STRIP && m_clicked.size() >= 2);
    if (drawn)
        convert3dTo2d();
    m_polygon->setVisible(drawn);
    if (const auto view = getOglViewer())
        view->updateSecondary(true);
    return Yx::ExecReturn::Done;
}

bool SelectPoly3dHandler::OnRButtonUp(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    if (view && m_polygon) {
        if (m_polygon->getMode() == _3Polygon2d::LINE_STRIP && !m_clicked.empty()) {
            if (m_polygon->getVisibleFlg()) {
                m_polygon->setVisible(false);
                m_clicked.clear();
            }
            view->updateSecondary(true);
            return true;
        }
        // Only a finished polygon has a menu: an empty hull would hold every point.
        if (m_polygon->getMode() == _3Polygon2d::CLOSED_POLYGON && m_polygon->getVisibleFlg() &&
            m_polygon->containsConvexHullPolyPt(point)) {
            const Vec2i screen = view->getWnd() ? view->getWnd()->clientToScreen(point) : point;
            if (const auto chosen = deletorMenu().track(screen))
                OnCmdMsg(*chosen, 0, nullptr);
            return true;
        }
    }
    leave();
    return false;
}

bool SelectPoly3dHandler::OnKeyUp(unsigned key)
{
    if (key != Yx::Key::Escape)
        return false;
    OnRButtonUp(0, {0, 0});
    return true;
}

bool SelectPoly3dHandler::OnCmdMsg(unsigned id, int code, void* extra)
{
    if (id != ID_DEL_INS_SEL && id != ID_DEL_OUT_SEL && id != ID_REM_SEL)
        return false;
    if (code != 0 || extra)
        return true;
    if (id == ID_REM_SEL) {
        if (m_polygon)
            m_polygon->setVisible(false);
        if (const auto view = getOglViewer())
            view->update(true);
    } else {
        deletePoints(id == ID_DEL_INS_SEL);
    }
    return true;
}

void SelectPoly3dHandler::deletePoints(bool inside)
{
    const auto view = getOglViewer();
    _3Root* root = view ? view->getSceneRoot() : nullptr;
    if (!m_polygon || !root)
        return;
    std::vector<SmartPtr<_3PointSet>> pointSets;
    {
        const Yx::AllocMain lock;
        for (const auto& node : root->collect<_3PointSet>())
            pointSets.push_back(node);
    }
    std::optional<Yx::ProgressBar> progress;
    if (pointSets.size() > 1)
        progress.emplace(loadString(StringId::DeletingPoints));

    // No frame shows a part of the run.
    std::vector<std::unique_ptr<BlockRender>> blocks;
    for (const auto& other : OglViewer::getAllViews())
        blocks.push_back(std::make_unique<BlockRender>(other.get(), true));
    try {
        for (const auto& node : pointSets) {
            const auto reference = dynamicCast<Yx::PtReference>(node->getRefObject(0));
            const auto selection = reference ? reference->getSelectionData() : nullptr;
            const Yx::PointSet* points = selection ? selection->getPoints() : nullptr;
            if (!points || !points->isAvailable())
                continue;
            std::unique_ptr<Delete3dPtVisitor> visitor;
            {
                const Yx::AllocMain lock;
                visitor = inside ? std::make_unique<Delete3dPtVisitor>(m_polygon, view.get(), node)
                                 : std::make_unique<DeleteOutsideSel3dPtVisitor>(m_polygon, view.get(), node);
            }
            {
                Yx::PtDataAccessLock access(points->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout,
                                            Yx::PtDataAccessLock::Mode::Write);
                access.lock();
                points->runVisitor(*visitor);
            }
            if (visitor->getNumDeleted() > 0) {
                if (const auto scan = dynamicCast<Yx::PtSetObject>(node->getCorrespondingYXObject()))
                    scan->deleteGridCells(visitor->getDoomedRuns());
            }
        }
    } catch (const std::runtime_error&) {
        // The scans not reached yet stay whole; the lock's own wait was all the user sees.
    }
    blocks.clear();
}

bool SelectPoly3dHandler::OnKillFocus()
{
    return m_inputViewer && Yx::BaseViewer::isKnownViewer(m_inputViewer) && isViewerSupported(m_inputViewer);
}

bool SelectPoly3dHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (active == m_activeViewer)
        return false;
    removeOverlay();
    observeCamera(false);
    m_activeViewer = m_inputViewer = active;
    if (!active || !getOglViewer()) {
        leave();
        return true;
    }
    m_clicked.clear();
    updateMouseCursor(Yx::CursorId::SelectRegion3d);
    observeCamera(true);
    initOverlay();
    return true;
}

bool SelectPoly3dHandler::OnInputViewChanged()
{
    const auto input = Yx::BaseViewer::getInputViewer();
    if (input == m_inputViewer)
        return false;
    if (!input)
        leave();
    m_inputViewer = input;
    return true;
}

void SelectPoly3dHandler::informActivated(bool active)
{
    if (!active)
        removeOverlay();
    Base3dHandler::informActivated(active);
    // The overlay that the constructor made is gone when the handler before this one took the secondary scene along.
    if (const auto view = getOglViewer(); active && m_overlayActive && view && !view->getSecondarySceneRoot())
        m_overlayActive = false;
    if (active && m_activeViewer) {
        m_activeViewer->updateStatusBar({0, 0});
        updateMouseCursor(Yx::CursorId::SelectRegion3d);
        if (!m_overlayActive) {
            m_clicked.clear();
            initOverlay();
        }
    }
}

} // namespace Yx3d
