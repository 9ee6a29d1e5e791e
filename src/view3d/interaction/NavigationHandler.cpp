/*
 * Turns left and right clicks in a 3D view into selections, and a press on a manipulator handle
 * into a drag with its own handler. A press records its position, a move too far from it cancels
 * the click, and the release only starts a timer; the selection is made when that timer fires. A
 * double click unschedules the timer and goes to the object under the cursor unless the view is a
 * free one. These steps share the click flags and points, so a change to one step has to be
 * checked against the others.
 */
#include "view3d/interaction/NavigationHandler.h"

#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"
#include "window/InputState.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

constexpr double ClickDelay = 0.101;
constexpr int ClickTolerance = 4;
constexpr float RepeatClickRadiusInCm = 0.25f;

SmartPtr<_3ObjectSelector> objectSelector()
{
    const auto context = _3Models::context();
    return context ? context->get3ObjectSelector() : nullptr;
}

void clearSelection()
{
    if (const auto selector = objectSelector())
        selector->rmSelections();
    if (const auto root = Yx::Models::theRoot())
        root->setSelection({});
}

void sendDoubleClick(OglViewer& view, Vec2i point)
{
    const auto selector = objectSelector();
    const auto node = selector ? selector->pick(&view, point, nullptr, {}, true).hitObject : nullptr;
    if (!node)
        return;
    const Yx::HandleExceptions exceptions(node->findRoot());
    const AllocScene lock(&view, AllocScene::getWriteContext());
    // The message counts y from the bottom edge, while the mouse counts it from the top: in a view
    // 600 high, y = 100 becomes 500.
    const Vec2i fromBottom(point.x, view.getViewSizeY() - point.y);
    node->request(Yx::Message::DoubleClick, {.info = make<Yx::View2dPosInfo>(fromBottom)});
}

} // namespace

bool Base3dHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer)
{
    using enum Yx::ViewerRole;
    const auto hasRole = [&](Yx::ViewerRole role) { return viewer && viewer->getViewerRole() == role; };
    return hasRole(Main) || hasRole(QuickView) || hasRole(Correspondence);
}

bool Base3dHandler::isFreeViewer(const Yx::BaseViewer* viewer)
{
    // The role check also rejects null, so it has to come before the viewer is dereferenced.
    return staticIsViewerSupported(viewer) && viewer->getViewerType() == Yx::ViewerType::Spatial &&
           !viewer->isQuickView();
}

bool Base3dHandler::acceptKeyEvents() const
{
    const auto viewer = getActiveViewer();
    return viewer && viewer == Yx::BaseViewer::getActiveViewer() && viewer->getViewerType() == Yx::ViewerType::Spatial;
}

void Base3dHandler::updateMouseCursor(Yx::CursorShape shape) const
{
    if (const auto viewer = getActiveViewer())
        viewer->setCursor(shape);
}

SmartPtr<Yx::BaseViewer> Base3dHandler::getActiveViewer() const
{
    if (getViewer())
        return getViewer();
    // An active viewer of an unsupported role gives way to the active lead viewer, which is not
    // checked here and may be null.
    const auto active = Yx::BaseViewer::getActiveViewer();
    return isViewerSupported(active) ? active : Yx::BaseViewer::getActiveLeadViewer();
}

SmartPtr<OglViewer> Base3dHandler::getOglViewer() const
{
    return OglViewer::of(getActiveViewer());
}

void NavigationHandler::informActivated(bool active)
{
    Base::informActivated(active);
    constexpr float inchesPerCm = 0.39370078f;
    const auto view = getOglViewer();
    const Yx::Surface* window = view ? view->getWnd() : nullptr;
    m_pixelsPerCm = window ? Vec2f(window->getDpi()) * inchesPerCm : Vec2f(40, 40);
    // A press that one handler has seen makes no click with a release that another sees.
    m_clickCancelled = true;
    m_ignoreButtonUp = false;
}

bool NavigationHandler::isNoMove() const
{
    const auto lead = Yx::BaseViewer::getActiveLeadViewer();
    return m_noMove || (lead && lead->isQuickView());
}

bool NavigationHandler::lacksOglViewer() const
{
    return m_oglViewerRequired && !getOglViewer();
}

bool NavigationHandler::acceptsLButton() const
{
    return !lacksOglViewer() && isViewerSupported(Yx::BaseViewer::getInputViewer());
}

bool NavigationHandler::OnLButtonDown(unsigned flags, Vec2i point)
{
    if (!acceptsLButton())
        return false;
    m_buttonDownPoint = point;
    // A press on a handle counts as a cancelled click, so the selection stays as it is when the
    // button comes up.
    m_clickCancelled = checkHandlePicked(flags, point);
    return !m_clickCancelled;
}

bool NavigationHandler::OnMouseMove(unsigned, Vec2i point)
{
    if (!getOglViewer())
        return !m_oglViewerRequired;
    const Vec2f sinceClick(point - m_lastClickPoint);
    // The distance is taken in centimetres, so that it feels alike on coarse and fine screens. At
    // 96 dpi there are about 37.8 pixels per cm, and the repeat ends beyond some 9.4 pixels; with
    // the fallback of 40 it ends beyond 10.
    if (Vec2f(sinceClick.x / m_pixelsPerCm.x, sinceClick.y / m_pixelsPerCm.y).length() > RepeatClickRadiusInCm)
        m_repeatClick = false;
    const Vec2i sincePress = point - m_buttonDownPoint;
    // Each axis is tested on its own: 4 pixels right and 4 down is still a click, 5 in either
    // direction is not.
    if (std::abs(sincePress.x) > ClickTolerance || std::abs(sincePress.y) > ClickTolerance)
        m_clickCancelled = true;
    return true;
}

bool NavigationHandler::OnLButtonUp(unsigned, Vec2i point)
{
    if (!acceptsLButton())
        return false;
    // A double click arrives as press, release, double click, release. The last release finds the
    // flag set, clears it and schedules nothing, so the next ordinary click works again.
    if (!std::exchange(m_ignoreButtonUp, false)) {
        m_buttonUpPoint = point;
        m_delayedButtonUp.scheduleOnce(ClickDelay);
    }
    return true;
}

void NavigationHandler::OnLButtonUpDelayed()
{
    // A change of selection may lead to this handler being replaced; the reference keeps it alive
    // until clickHasSelected has returned.
    const SmartPtr<NavigationHandler> keepAlive = this;
    if (m_clickCancelled)
        return;
    if (!select(m_buttonUpPoint))
        clearSelection();
    clickHasSelected();
}

bool NavigationHandler::OnLButtonDblClk(unsigned, Vec2i point)
{
    m_delayedButtonUp.unschedule();
    m_ignoreButtonUp = true;

    const auto viewer = getActiveViewer();
    const auto view = OglViewer::of(viewer);
    if (!view)
        return !m_oglViewerRequired;
    if (viewer != Yx::BaseViewer::getActiveViewer())
        return false;
    // In the other views a double click is a flight, which is up to the behaviours.
    if (!isFreeViewer(viewer))
        sendDoubleClick(*view, point);
    return true;
}

bool NavigationHandler::OnRButtonUp(unsigned, Vec2i point)
{
    if (!lacksOglViewer()) {
        // select refuses a cancelled click, and the flag is set from the start and after any drag,
        // so a right click has to clear it first.
        m_clickCancelled = false;
        select(point);
    }
    return false;
}

bool NavigationHandler::select(Vec2i point)
{
    const auto view = getOglViewer();
    const auto selector = view && !m_clickCancelled ? objectSelector() : nullptr;
    if (!selector)
        return false;
    const int step =
        Yx::InputState::isKeyDown(Yx::Key::Shift) ? _3ObjectSelector::LevelUp : _3ObjectSelector::LevelDown;
    m_lastClickPoint = point;
    // The first click on a spot replaces the selection and sets the flag; the next one there steps
    // a level down, or up with Shift. The flag is set even when nothing was hit, and OnMouseMove
    // clears it once the cursor leaves the spot.
    return selector->makeSelection(view, point, std::exchange(m_repeatClick, true) ? step : _3ObjectSelector::Replace);
}

bool NavigationHandler::checkHandlePicked(unsigned flags, Vec2i point)
{
    const auto view = getOglViewer();
    const auto context = _3Models::context();
    const auto manipulator = view && context ? context->manipulators().getManipulatorCurrent() : nullptr;
    const auto selector = manipulator ? context->get3ObjectSelector() : nullptr;
    const auto handle = selector ? selector->pick(view, point, manipulator, {}, true).hitObject : nullptr;
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    if (!handle || !viewer || viewer->getViewerType() != Yx::ViewerType::Spatial)
        return false;

    bool fromCentre = false;
    {
        // The block ends the model lock before rendering is aborted and the drag handler is
        // installed.
        const Yx::AllocMain lock;
        fromCentre = Yx::theApp()->get(Yx::AppInterface::ManipulationFeedback);
    }
    view->abortRender();
    const auto drag = make<ObjectManipulationHandler>(true, fromCentre);
    drag->setNoMove(viewer->isQuickView());
    drag->setTemporary(true);
    if (drag->isViewerSupported(viewer)) {
        viewer->setEventHandler(drag);
        drag->setHandle(handle, flags, point);
    }
    return true;
}

} // namespace Yx3d
