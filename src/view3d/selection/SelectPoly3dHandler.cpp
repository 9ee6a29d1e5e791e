/*
 * Lets the user outline a polygon over one view and deletes the points it covers, or those around
 * it. Clicks, moves and the double click go to m_trace, which holds the corners; closing it leads
 * to create_polygon, which turns the open line in the overlay into a closed polygon. A right click
 * inside that polygon opens the menu, whose choice runs through OnCmdMsg to deletePoints. The
 * overlay lives in the view's secondary scene, so it is taken down before the handler moves to
 * another viewer or is deactivated.
 */
#include "view3d/selection/SelectPoly3dHandler.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/Delete3dPtVisitor.h"
#include "view3d/selection/SelectionToolSupport.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"
#include "window/PopupMenu.h"
#include "window/Surface.h"

#include <thread>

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

} // namespace

SelectPoly3dHandler::SelectPoly3dHandler(int typeCode) : Base3dHandler(typeCode), m_trace(PolygonColor)
{
    updateMouseCursor(Yx::CursorId::SelectRegion3d);
    init();
}

SelectPoly3dHandler::~SelectPoly3dHandler()
{
    // The overlay goes first, while m_activeViewer still names its viewer; the redraw at the end
    // then shows the view without the line.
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
    m_trace.observeCamera(this, getOglViewer().get(), observe);
}

SmartPtr<OglViewer> SelectPoly3dHandler::lineView() const
{
    return Yx::BaseViewer::isKnownViewer(m_activeViewer) ? getOglViewer() : nullptr;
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
        // The polygon is set up completely before it joins the scene, so the write lock need cover
        // only addChild.
        const auto polygon = make<_3Polygon2d>();
        polygon->setMode(_3Polygon2d::LINE_STRIP);
        polygon->setVisible(true);
        m_trace.setOverlay(polygon);
        const AllocScene lock(view.get(), AllocScene::getWriteContext());
        secondary->addChild(polygon);
    }
    m_overlayActive = true;
    extract3dPolygonBoundary();
    view->updateSecondary(true);
}

// Also runs when there is nothing to remove or the viewer is gone: then only the flag and the
// trace's pointer are reset, and a later initOverlay starts afresh.
void SelectPoly3dHandler::removeOverlay()
{
    const auto view = lineView();
    if (view && m_overlayActive) {
        // A render in progress is aborted before the write lock is requested, and the lock ends
        // before the secondary scene is released.
        view->abortRender();
        {
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            view->deactivateScreenGrabber();
            if (getSelPolygon())
                getSelPolygon()->remove();
        }
        view->releaseSecondaryScene();
        view->releaseScreenGrabber();
        view->update(true);
    }
    m_overlayActive = false;
    m_trace.setOverlay(nullptr);
}

void SelectPoly3dHandler::showPrompt() const
{
    // Corners clicked again after a polygon was closed begin another one in its place.
    const bool begun = !m_trace.getCorners().empty();
    const auto& polygon = getSelPolygon();
    // Visibility counts because Clear Selection only hides the polygon, whose mode stays
    // CLOSED_POLYGON.
    const bool closed =
        !begun && polygon && polygon->getMode() == _3Polygon2d::CLOSED_POLYGON && polygon->getVisibleFlg();
    Yx::StatusBar(
        toolPrompt(closed ? StringId::PolygonDeleteClosed : StringId::PolygonDeleteStart, escapeClears(begun)));
}

bool SelectPoly3dHandler::OnLButtonUp(unsigned, Vec2i point)
{
    const size_t corners = m_trace.getCorners().size();
    if (!getOglViewer() || !m_trace.addCorner(lineView().get(), point))
        return false;
    // The first corner of another polygon; the release that ends a double click adds none.
    if (corners == 0 && !m_trace.getCorners().empty())
        showPrompt();
    return true;
}

bool SelectPoly3dHandler::OnMouseMove(unsigned, Vec2i point)
{
    if (!getOglViewer() || m_inputViewer != m_activeViewer)
        return false;
    return m_trace.followCursor(lineView().get(), point);
}

void SelectPoly3dHandler::updateLines(Vec2i cursor)
{
    m_trace.updateLines(lineView().get(), cursor);
}

bool SelectPoly3dHandler::OnLButtonDblClk(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return false;
    m_trace.closeAt(point, [this] { create_polygon(); });
    showPrompt();
    return true;
}

void SelectPoly3dHandler::create_polygon()
{
    const auto view = getOglViewer();
    const auto& polygon = getSelPolygon();
    if (!view || !polygon)
        return;
    const double height = view->getViewSizeY();
    _3Polygon2d::Points corners;
    // Mouse positions count y from the top, the overlay from the bottom: in a view 600 pixels
    // high, a corner clicked at y 150 becomes 450.
    for (const auto& point : m_trace.distinctCorners())
        corners.emplace_back(point.x, height - point.y);
    // Two distinct corners or fewer enclose no area: mode and points are left as they are and only
    // the overlay is redrawn.
    if (corners.size() > 2) {
        {
            const AllocScene lock(view.get(), AllocScene::getReadContext());
            polygon->setMode(_3Polygon2d::CLOSED_POLYGON);
            polygon->setPolygon(std::move(corners), -1.0, PolygonColor);
            extract3dPolygonBoundary();
            polygon->setVisible(true);
        }
    }
    view->updateSecondary(true);
}

void SelectPoly3dHandler::extract3dPolygonBoundary()
{
    m_trace.extract3dPolygonBoundary(getOglViewer().get());
}

void SelectPoly3dHandler::convert3dTo2d()
{
    m_trace.convert3dTo2d(getOglViewer().get());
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
    // The handler goes on observing the camera while another handler has the viewer; camera moves
    // in that time are left out here.
    const bool isCurrent = getViewer() && getViewer()->getEventHandler() == this;
    if (isCurrent && change.attribute && isA<Camera>(change.container) && change.token == Camera::CameraTransform)
        m_trace.followCamera(getOglViewer().get());
    return Yx::ExecReturn::Done;
}

// The right button works in stages: begun corners are taken away first, then a click inside a
// closed polygon opens the menu, and anything else ends the tool. The result is false only in that
// last case.
bool SelectPoly3dHandler::OnRButtonUp(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    if (const auto& polygon = getSelPolygon(); view && polygon) {
        if (m_trace.cancelLine(*view)) {
            showPrompt();
            return true;
        }
        // Only a finished polygon has a menu: an empty hull would hold every point.
        if (polygon->getMode() == _3Polygon2d::CLOSED_POLYGON && polygon->getVisibleFlg() &&
            polygon->containsConvexHullPolyPt(point)) {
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
        if (getSelPolygon())
            getSelPolygon()->setVisible(false);
        if (const auto view = getOglViewer())
            view->update(true);
        showPrompt();
    } else {
        deletePoints(id == ID_DEL_INS_SEL);
    }
    return true;
}

// Builds the selection from the view as it stands at the time of the call. Outside is expressed as
// everything minus the inside formula, so the caller still gets a single formula to run. Null when
// there is no view or polygon, or when makePolygonFormula gives none.
SmartPtr<Yx::PtSelectionFormula> SelectPoly3dHandler::polygonFormula(bool inside) const
{
    const auto view = getOglViewer();
    const auto& polygon = getSelPolygon();
    if (!view || !polygon)
        return nullptr;
    const float width = float(view->getViewSizeX()), height = float(view->getViewSizeY());
    std::vector<Vec2f> corners;
    // Pixels become view coordinates from -1 to 1. With a view of 800 by 600, the corner (200,
    // 450) gives 2 * 200 / 800 - 1 = -0.5 and 2 * 450 / 600 - 1 = 0.5. No flip of y is needed, as
    // create_polygon already stored the corners from the bottom.
    for (const auto& corner : polygon->getPolygon())
        corners.emplace_back(2 * float(corner.x) * (1 / width) - 1, 2 * float(corner.y) * (1 / height) - 1);
    auto formula = makePolygonFormula(*view, std::move(corners));
    if (!formula || inside)
        return formula;
    return Yx::PtSelectionFormula::combination(Yx::PtSelectionFormula::everything(), formula,
                                               Yx::SelectionMode::Remove);
}

bool SelectPoly3dHandler::deleteInDataBases(bool inside)
{
    const auto context = Yx::Models::theContext();
    const auto manager = Yx::JobManagerCompletion::of(context.get());
    const auto formula = polygonFormula(inside);
    if (!manager || !formula)
        return false;
    // Blocks the calling thread until the manager's current run has ended, looking again every 5
    // ms, so that the deletion does not start in the middle of another run.
    while (manager->isPerformingRunNow())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Holds until the function returns, on each path below, so loading is paused both while the
    // selection runs and while the deletion is carried out.
    const Yx::PausePointLoading paused(context->getPointLoadHandler().get());
    // The deletion is listed only when there is something to take back.
    if (formula->run() != Result::Ok || !formula->getSelection() || formula->getSelection()->isEmpty())
        return false;
    if (Yx::runDeletion(*manager, formula) != Result::Ok)
        return false;
    // As after any new deletion, nothing that was undone before can be done again.
    manager->getRedoStack().clear();
    // Reached only after a deletion that succeeded; the earlier returns leave the redo stack and
    // the modified flag untouched.
    context->setModified(true);
    return true;
}

void SelectPoly3dHandler::deletePoints(bool inside)
{
    const auto view = getOglViewer();
    _3Root* root = view ? view->getSceneRoot() : nullptr;
    // An owning copy, not the reference that getSelPolygon returns, so the polygon outlives any
    // change of the trace's overlay while the visitors use it.
    const SmartPtr<_3Polygon2d> polygon = getSelPolygon();
    if (!polygon || !root)
        return;
    // What the view shows from databases is deleted there, as a deletion that can be undone; grids without a
    // database are deleted in, for good.
    bool withDataBase = false;
    std::vector<SmartPtr<_3PointSet>> gridsAlone;
    {
        const Yx::AllocMain lock;
        for (const auto& node : root->collect<_3PointSet>()) {
            const auto scan = dynamicCast<Yx::PtSetObject>(node->getCorrespondingYXObject());
            if (scan && scan->hasDataBase())
                withDataBase = true;
            else
                gridsAlone.push_back(node);
        }
    }
    // With several steps the run has a bar of its own, one step for each, which the step's bar fills.
    std::optional<Yx::ProgressBar> progress;
    // All databases together count as one step. Two grids alone plus databases give 3 tasks; one
    // grid alone or databases alone give 1, and the step's own bar is enough.
    if (gridsAlone.size() + (withDataBase ? 1 : 0) > 1) {
        progress.emplace(loadString(StringId::DeletingPoints));
        Yx::ProgressBar::setNumTasks(int(gridsAlone.size() + (withDataBase ? 1 : 0)));
    }

    // No frame shows a part of the run.
    std::vector<std::unique_ptr<BlockRender>> blocks;
    for (const auto& other : OglViewer::getAllViews())
        blocks.push_back(std::make_unique<BlockRender>(other.get(), true));
    if (withDataBase) {
        if (progress) {
            Yx::ProgressBar::nextTask(nullptr);
            Yx::ProgressBar::mergeToNextTask();
        }
        const Yx::ProgressBar step(loadString(StringId::DeletingPoints));
        deleteInDataBases(inside);
    }
    // Goes false when an exception ends the loop; a grid skipped because its points are missing or
    // unavailable does not change it. Deletions finished before the exception are not rolled back.
    bool ranToTheEnd = true;
    try {
        for (const auto& node : gridsAlone) {
            if (progress)
                Yx::ProgressBar::nextTask(nullptr);
            const auto reference = dynamicCast<Yx::PtReference>(node->getRefObject(0));
            const auto selection = reference ? reference->getSelectionData() : nullptr;
            const Yx::PointSet* points = selection ? selection->getPoints() : nullptr;
            if (!points || !points->isAvailable())
                continue;
            // Built under the model lock, but run without it, under write access to the points.
            // The two visitors differ in the side of the polygon they take, and the rest of the
            // loop treats them alike.
            std::unique_ptr<Delete3dPtVisitor> visitor;
            {
                const Yx::AllocMain lock;
                visitor = inside ? std::make_unique<Delete3dPtVisitor>(polygon, view.get(), node)
                                 : std::make_unique<DeleteOutsideSel3dPtVisitor>(polygon, view.get(), node);
            }
            if (progress)
                Yx::ProgressBar::mergeToNextTask();
            {
                const Yx::ProgressBar scanProgress(loadString(StringId::DeletingPoints));
                Yx::PtDataAccessLock access(points->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout,
                                            Yx::PtDataAccessLock::Mode::Write);
                access.lock();
                points->runVisitor(*visitor);
            }
            // The write access ended with the block above, so the scan's cells are deleted without
            // it held. A visitor that took nothing leaves the scan alone.
            if (visitor->getNumDeleted() > 0) {
                if (const auto scan = dynamicCast<Yx::PtSetObject>(node->getCorrespondingYXObject()))
                    scan->deleteGridCells(visitor->getDoomedRuns());
            }
        }
    } catch (const std::runtime_error&) {
        // The scans not reached yet stay whole; the lock's own wait was all the user sees.
        ranToTheEnd = false;
    }
    // Left over the hole, the polygon's tint would pass for the points it took; a run cut short keeps it for another
    // try. Deleting outside leaves it over the points that stay.
    if (inside && ranToTheEnd)
        m_trace.forget(*view);
    // The blocks are released before the updates, so that the requested frames can be drawn. Every
    // view gets one, not just this one, since others may show the same scans.
    blocks.clear();
    for (const auto& other : OglViewer::getAllViews()) {
        other->requestNonIncrementalFrame();
        other->update(true);
    }
}

bool SelectPoly3dHandler::OnKillFocus()
{
    return ViewerFollowing::keepsFocus(*this, m_inputViewer);
}

bool SelectPoly3dHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (active == m_activeViewer)
        return false;
    // The old viewer is cleaned up while m_activeViewer still names it, because lineView, which
    // removeOverlay relies on, checks that member.
    removeOverlay();
    observeCamera(false);
    m_activeViewer = m_inputViewer = active;
    if (!active || !getOglViewer()) {
        leave();
        return true;
    }
    m_trace.clearCorners();
    updateMouseCursor(Yx::CursorId::SelectRegion3d);
    observeCamera(true);
    initOverlay();
    return true;
}

bool SelectPoly3dHandler::OnInputViewChanged()
{
    return ViewerFollowing::followInputViewer(*this, m_inputViewer);
}

void SelectPoly3dHandler::informActivated(bool active)
{
    if (!active) {
        removeOverlay();
        Yx::StatusBar(loadString(StringId::Ready));
    }
    Base3dHandler::informActivated(active);
    // The overlay that the constructor made is gone when the handler before this one took the secondary scene along.
    if (const auto view = getOglViewer(); active && m_overlayActive && view && !view->getSecondarySceneRoot())
        m_overlayActive = false;
    if (active && m_activeViewer) {
        m_activeViewer->updateStatusBar({0, 0});
        updateMouseCursor(Yx::CursorId::SelectRegion3d);
        // After construction the overlay already stands and the corners are kept; after a
        // deactivation it is rebuilt and the outline starts over.
        if (!m_overlayActive) {
            m_trace.clearCorners();
            initOverlay();
        }
        showPrompt();
    }
}

} // namespace Yx3d
