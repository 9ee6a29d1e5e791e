/*
 * Outlines a polygon with clicks over the view and, on the double click, turns it into a selection
 * in the application's current mode. m_trace keeps the corners and draws the line into an overlay,
 * which is built on activation and removed on deactivation. The press before the first corner
 * blocks the point loader, and create_polygon unblocks it once the formula is handed on. When the
 * formula completes, changedNotify redraws the view. Observation of the camera is begun in init
 * and ended in the destructor.
 */
#include "view3d/selection/SelectPoly3dHandlerNew.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/selection/PointSelection.h"
#include "view3d/Strings.h"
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
// A wheel delta of 120 gives a zoom step of 120 / 2400 = 0.05.
constexpr double WheelZoomPerUnit = 1.0 / 2400;

} // namespace

SelectPoly3dHandlerNew::SelectPoly3dHandlerNew(int typeCode) : Base3dHandler(typeCode), m_trace(LineColor)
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

// No overlay is made here: informActivated builds it when the handler is activated.
void SelectPoly3dHandlerNew::init()
{
    m_activeViewer = Yx::BaseViewer::getActiveViewer();
    m_inputViewer = Yx::BaseViewer::getInputViewer();
    observeCamera(true);
}

void SelectPoly3dHandlerNew::observeCamera(bool observe)
{
    m_trace.observeCamera(this, getOglViewer().get(), observe);
}

void SelectPoly3dHandlerNew::blockPointLoaderUpdates()
{
    m_pointLoaderBlock.block();
}

void SelectPoly3dHandlerNew::unblockPointLoaderUpdates()
{
    m_pointLoaderBlock.unblock();
}

bool SelectPoly3dHandlerNew::OnLButtonDown(unsigned, Vec2i)
{
    if (!getOglViewer())
        return false;
    // The loader stays blocked from the first corner until the selection is made.
    if (getCorners().empty())
        blockPointLoaderUpdates();
    return true;
}

bool SelectPoly3dHandlerNew::OnLButtonUp(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    const bool begun = !getCorners().empty();
    if (!view || !m_trace.addCorner(view.get(), point))
        return false;
    if (!begun && !getCorners().empty())
        showPrompt();
    return true;
}

bool SelectPoly3dHandlerNew::OnMouseMove(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    if (!view || m_activeViewer != m_inputViewer)
        return false;
    return m_trace.followCursor(view.get(), point);
}

bool SelectPoly3dHandlerNew::OnLButtonDblClk(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    m_trace.closeAt(point, [this] { create_polygon(); });
    showPrompt();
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

// The first call takes away begun corners and keeps the tool; with none begun it leaves the tool
// and returns false. OnRButtonUp passes that result on, while OnKeyUp counts the key as handled
// either way.
bool SelectPoly3dHandlerNew::OnEscKey()
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    if (m_trace.cancelLine(*view)) {
        showPrompt();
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
    // The boundary is extracted once with the camera before the zoom and once after it, and the
    // view is redrawn for both.
    updateScene();
    view->getNavigationCtrl()->zoomIn(float(delta * WheelZoomPerUnit), true);
    updateScene();
    if (m_activeViewer)
        m_activeViewer->updateCursor(view->getWnd()->screenToClient(Yx::InputState::getCursorPos()));
    return true;
}

bool SelectPoly3dHandlerNew::OnKillFocus()
{
    return ViewerFollowing::keepsFocus(*this, m_inputViewer);
}

bool SelectPoly3dHandlerNew::OnActiveViewChanged()
{
    return ViewerFollowing::leaveForOtherActiveViewer(*this, m_activeViewer);
}

bool SelectPoly3dHandlerNew::OnInputViewChanged()
{
    return ViewerFollowing::followInputViewer(*this, m_inputViewer);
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
    showPrompt();
    if (m_activeViewer) {
        m_activeViewer->updateStatusBar({0, 0});
        // A missing overlay means a new start, so old corners are dropped before the line is set
        // up again.
        if (!m_overlayReady) {
            m_trace.clearCorners();
            initOverlay();
        }
    }
}

void SelectPoly3dHandlerNew::showPrompt() const
{
    Yx::StatusBar(toolPrompt(StringId::PolygonSelectStart, escapeClears(!getCorners().empty())));
}

void SelectPoly3dHandlerNew::initOverlay()
{
    const auto view = getOglViewer();
    if (!view || m_overlayReady)
        return;
    if (_3Root* secondary = view->beginStillOverlay()) {
        const auto overlay = make<_3Polygon2d>();
        overlay->setMode(_3Polygon2d::LINE_STRIP);
        m_trace.setOverlay(overlay);
        const AllocScene lock(view.get(), AllocScene::getWriteContext());
        secondary->addChild(overlay);
        overlay->setVisible(true);
    }
    m_overlayReady = true;
    {
        // The write lock for addChild ended with its block, before the read lock is asked for
        // here.
        const AllocScene lock(view.get(), AllocScene::getReadContext());
        extract3dPolygonBoundary();
    }
    view->updateSecondary(true);
}

// The line's node is taken out under the write lock, which ends before the grabber and the
// secondary scene are released. Once the overlay is gone, a further call, as from the destructor
// after a deactivation, only resets the trace's pointer.
void SelectPoly3dHandlerNew::removeOverlay()
{
    const auto view = getOglViewer();
    if (view && m_overlayReady) {
        view->abortRender();
        {
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            view->deactivateScreenGrabber();
            if (getOverlay())
                getOverlay()->remove();
        }
        view->releaseScreenGrabber();
        view->releaseSecondaryScene();
        m_overlayReady = false;
        view->update(true);
    }
    m_trace.setOverlay(nullptr);
}

void SelectPoly3dHandlerNew::updateLines(Vec2i point)
{
    m_trace.updateLines(getOglViewer().get(), point);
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
    m_trace.extract3dPolygonBoundary(getOglViewer().get());
}

void SelectPoly3dHandlerNew::convert3dTo2d()
{
    m_trace.convert3dTo2d(getOglViewer().get());
}

Yx::ExecReturn SelectPoly3dHandlerNew::changedNotify(const Yx::Notification& change)
{
    // The polygon changes under the scene lock, which may not be asked for under the model lock.
    if (Yx::holdsModelLock() || !Yx::MainThreadIdContainer::isMainThread())
        return Yx::deferToUiThread(change, *this);
    if (!change.attribute)
        return Yx::ExecReturn::Done;
    const auto view = getOglViewer();
    // Formulas are handled before the check for the current handler, so a selection that completes
    // after another handler took over the viewer still gets its redraw.
    if (const auto* formula = dynamicCast<Yx::PtSelectionFormula>(change.container)) {
        if (change.token == Yx::JobObject::Complete && formula->isComplete() && view)
            view->update(true);
        return Yx::ExecReturn::Done;
    }
    // Only while this is the view's current handler.
    const bool isCurrent = getViewer() && getViewer()->getEventHandler() == this;
    if (isCurrent && isA<Camera>(change.container) && change.token == Camera::CameraTransform)
        m_trace.followCamera(view.get());
    return Yx::ExecReturn::Done;
}

// Sums the cross products of a triangle fan around the first corner; z is twice the signed area,
// not a unit normal. With y counted from the top, (0, 0), (10, 0), (10, 10) gives 10 * 10 - 10 * 0
// = 100, and a positive value means clockwise on the screen. Fewer than three corners have no
// orientation.
Vec3d<double> SelectPoly3dHandlerNew::calcNormal() const
{
    const auto& corners = getCorners();
    if (corners.size() < 3)
        return {};
    double z = 0;
    const SVec2d<double>& first = corners.front();
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const SVec2d<double>& a = corners[i];
        const SVec2d<double>& b = corners[i + 1];
        z += (a.x - first.x) * (b.y - first.y) - (b.x - first.x) * (a.y - first.y);
    }
    return {0, 0, z};
}

void SelectPoly3dHandlerNew::create_polygon()
{
    const auto view = getOglViewer();
    const auto camera = view ? view->getSceneCamera() : nullptr;
    _3Root* root = view ? view->getSceneRoot() : nullptr;
    if (!camera || !root || !getOverlay())
        return;
    const float width = float(view->getViewSizeX()), height = float(view->getViewSizeY());

    std::vector<Vec2f> corners;
    // Pixels from the top left become -1 to 1 with y upward: in a view of 800 by 600, (200, 150)
    // gives 2 * 200 / 800 - 1 = -0.5 and 2 * 450 / 600 - 1 = 0.5.
    for (const auto& corner : m_trace.distinctCorners())
        corners.emplace_back(2 * float(corner.x) * (1 / width) - 1, 2 * (height - float(corner.y)) * (1 / height) - 1);
    getOverlay()->setVisible(false);
    view->updateSecondary(true);
    // Clockwise outlines are reversed, so the formula gets its corners counter-clockwise whichever
    // way the user clicked.
    if (calcNormal().z > 0)
        std::ranges::reverse(corners);

    const auto formula = makePolygonFormula(*view, std::move(corners));
    if (!formula) {
        // Nothing will be applied on this path, so the loader block from the first press is lifted
        // here.
        unblockPointLoaderUpdates();
        return;
    }
    // Observed before it is handed over, since a formula that completed first would go unnoticed
    // and its redraw would be missed.
    formula->attr(Yx::JobObject::Complete).addObserver(this, Yx::Priority::Early);

    if (const auto app = Yx::Models::the()->getAppInterface())
        app->applySelectionFormula(formula, app->getCurrentSelectionMode(), nullptr);
    // Reached with or without an application interface, so the block is lifted in both cases.
    unblockPointLoaderUpdates();
    view->update(true);
}

} // namespace Yx3d
