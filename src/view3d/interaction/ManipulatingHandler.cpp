/*
 * Routes mouse, wheel and 3D mouse events of a view to one current behaviour, which does the
 * actual navigating or picking. A left press installs the left-button behaviour, moves pass it the
 * point together with the previous one, and the release of the left or middle button restores the
 * idle cursor. The wheel bypasses the behaviour and moves the camera itself or through the view's
 * navigation control. Most button and move events end in `finishEvent`, because a behaviour may
 * ask for the handler's end while it is still running, and the handler must not leave before the
 * event is done.
 */
#include "view3d/interaction/ManipulatingHandler.h"

#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "window/InputState.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

using Behaviour = ManipulatingHandlerBehaviour;

/// How long after its last notch the wheel is taken to have stopped.
constexpr double WheelAtRestSeconds = 1;

std::optional<Vec2i> cursorIn(const OglViewer* view)
{
    const Yx::Surface* window = view ? view->getWnd() : nullptr;
    return window ? std::optional(window->screenToClient(Yx::InputState::getCursorPos())) : std::nullopt;
}

/// By what a turn of the wheel multiplies a distance. Turning it back undoes it.
float distanceFactor(float amount)
{
    // The clamp keeps `share` within ±0.9375, so neither branch reaches zero or divides by it: one
    // event scales a distance by 1/16 at least and by 16 at most.
    const float share = 1.25f * std::clamp(amount, -0.75f, 0.75f);
    // An amount of 0.05 gives a share of 0.0625 and a factor of 1 / 0.9375; an amount of -0.05
    // gives 0.9375, so the two multiply to 1.
    return share >= 0 ? 1 / (1 - share) : 1 + share;
}

} // namespace

ManipulatingHandler::ManipulatingHandler(int typeCode) : NavigationHandler(typeCode) {}

ManipulatingHandler::~ManipulatingHandler()
{
    // The manipulator is reached through the behaviour class and not owned by this handler, so it
    // would otherwise keep the object of the last drag.
    ManipulatingHandlerBehaviour::objManipulator().setObject(nullptr, false);
}

void ManipulatingHandler::informActivated(bool active)
{
    Base::informActivated(active);
    if (active) {
        setCurrentBehaviour(m_leftMouseButtonBehaviour);
        showCursor(&Behaviour::getCursorShapeUp);
        // Cleared so that a handler which was left once can be installed again without leaving at
        // its first event.
        m_deletionRequested = false;
        showPrompt();
    } else {
        // The releases go to the next handler.
        enableLButton(false);
        m_rButtonEnabled = m_bothButtonsDown = false;
        stopKeyMotion();
        m_depthSelector.reset();
        m_scanDepthSelector.reset();
    }
    updateViewStatusBar();
}

void ManipulatingHandler::showPrompt() const
{
    if (const String prompt = m_currentBehaviour ? m_currentBehaviour->prompt() : String(); !prompt.isEmpty())
        Yx::StatusBar{prompt};
}

void ManipulatingHandler::enableLButton(bool down)
{
    m_lButtonEnabled = down;
    m_buttonHold.hold(down);
}

// Forgets buttons and keys whose release may never arrive here. The depth selectors are kept,
// unlike on deactivation.
bool ManipulatingHandler::OnKillFocus()
{
    enableLButton(false);
    m_rButtonEnabled = m_bothButtonsDown = false;
    stopKeyMotion();
    return Base::OnKillFocus();
}

// The first selected object, but only if the scene of `view` has a match for it; null otherwise,
// so that a drag here does not act on something this view does not show.
SmartPtr<Yx::Object> ManipulatingHandler::checkSelectedObject(const OglViewer* view)
{
    const auto selected = Yx::StateContext::current().getFirstSelectionObject();
    const Yx::AllocMain lock;
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    return selected && root && root->lookupMatchToObject(selected) ? selected : nullptr;
}

// Binds the behaviour to the current view before making it current. Without a view it keeps the
// one it had; a null behaviour leaves the handler with none, which the callers check for.
void ManipulatingHandler::setCurrentBehaviour(std::shared_ptr<Behaviour> behaviour)
{
    if (const auto view = getOglViewer(); view && behaviour)
        behaviour->setOglViewer(view);
    m_currentBehaviour = std::move(behaviour);
}

void ManipulatingHandler::showCursor(CursorQuery shape) const
{
    // The event may have brought in another handler, which has set its own.
    const auto viewer = getActiveViewer();
    const auto current = viewer ? viewer->getEventHandler() : nullptr;
    if (m_currentBehaviour && (!current || current == this))
        updateMouseCursor(std::invoke(shape, m_currentBehaviour));
}

void ManipulatingHandler::updateViewStatusBar() const
{
    if (const auto cursor = cursorIn(getOglViewer()))
        getActiveViewer()->updateStatusBar(*cursor);
}

void ManipulatingHandler::checkForDeletion()
{
    if (m_deletionRequested)
        leave();
}

// Has to come last in an event: leaving may bring in another handler, and the status bar is
// updated before that.
void ManipulatingHandler::finishEvent()
{
    updateViewStatusBar();
    checkForDeletion();
}

bool ManipulatingHandler::leaveAtOnce()
{
    requestDeletion();
    finishEvent();
    return true;
}

// Buttons

bool ManipulatingHandler::OnLButtonDown(unsigned flags, Vec2i point)
{
    s_prevPoint = point;
    // The button counts as down only if the base class accepts the press; moves and the pairing
    // with the right button depend on this flag.
    enableLButton(Base::OnLButtonDown(flags, point));
    if (!m_lButtonEnabled)
        return false;

    setCurrentBehaviour(m_leftMouseButtonBehaviour);
    // The local copy keeps the behaviour alive even if its own call makes another one current.
    if (const auto behaviour = m_currentBehaviour) {
        if (!behaviour->selectsOnClick())
            cancelClick();
        behaviour->setFirstClick(point);
        showCursor(&Behaviour::getCursorShapeDown);
        // The manipulator needs its object before the drag starts, and both come before the
        // behaviour handles the press. A null object clears what an earlier drag left.
        Behaviour::objManipulator().setObject(checkSelectedObject(getOglViewer()), true);
        Behaviour::objManipulator().startDrag();
        behaviour->processLButtonDown(flags, point);
    }
    noteBothButtons();
    finishEvent();
    return true;
}

bool ManipulatingHandler::OnLButtonUp(unsigned flags, Vec2i point)
{
    // Runs on every return path, after the behaviour has seen the release with the button still
    // marked as down. It holds a reference to the handler because `finishEvent` may end it first.
    const Yx::OnScopeExit released([self = SmartPtr(this)] { self->enableLButton(false); });
    // With the right button still held the flag stays set, so that the coming right release is
    // taken as the end of the two-button drag and not as a right click.
    if (!isRButtonEnabled())
        m_bothButtonsDown = false;
    if (!Base::OnLButtonUp(flags, point))
        return false;
    if (const auto behaviour = m_currentBehaviour)
        behaviour->processLButtonUp(flags, point);
    showCursor(&Behaviour::getCursorShapeUp);
    finishEvent();
    return true;
}

void ManipulatingHandler::clickHasSelected()
{
    if (const auto behaviour = m_currentBehaviour)
        behaviour->processSelectionByClick();
}

bool ManipulatingHandler::OnLButtonDblClk(unsigned flags, Vec2i point)
{
    if (!Base::OnLButtonDblClk(flags, point))
        return false;
    if (const auto behaviour = m_currentBehaviour)
        behaviour->processLButtonDblClick(flags, point);
    updateViewStatusBar();
    return true;
}

void ManipulatingHandler::noteBothButtons()
{
    if (isLButtonEnabled() && isRButtonEnabled()) {
        m_bothButtonsDown = true;
        showCursor(&Behaviour::getCursorShapeRLDown);
    }
}

bool ManipulatingHandler::OnRButtonDown(unsigned, Vec2i)
{
    enableRButton(true);
    noteBothButtons();
    // A right click ends a temporary tool, but not while the left button is held, when it starts a
    // two-button drag instead.
    if (isTemporary() && !m_bothButtonsDown)
        return leaveAtOnce();
    updateViewStatusBar();
    return false;
}

bool ManipulatingHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    enableRButton(false);
    updateViewStatusBar();
    // After a two-button drag the release is swallowed here, and the base class never sees it. If
    // the left button is still down, the drag goes on with its own cursor.
    if (!std::exchange(m_bothButtonsDown, false))
        return Base::OnRButtonUp(flags, point);
    showCursor(m_lButtonEnabled ? &Behaviour::getCursorShapeDown : &Behaviour::getCursorShapeUp);
    return true;
}

bool ManipulatingHandler::OnMButtonDown(unsigned flags, Vec2i point)
{
    showCursor(&Behaviour::getCursorShapeMDown);
    if (const auto behaviour = m_currentBehaviour)
        behaviour->processMButtonDown(flags, point);
    s_prevPoint = point;
    finishEvent();
    return true;
}

bool ManipulatingHandler::OnMButtonUp(unsigned flags, Vec2i point)
{
    if (const auto behaviour = m_currentBehaviour)
        behaviour->processMButtonUp(flags, point);
    setCurrentBehaviour(m_leftMouseButtonBehaviour);
    showCursor(&Behaviour::getCursorShapeUp);
    finishEvent();
    return true;
}

bool ManipulatingHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    const auto view = getOglViewer();
    if (!Base::OnMouseMove(flags, point) || !view)
        return false;
    if (!(flags & (Yx::MouseFlag::LeftButton | Yx::MouseFlag::MiddleButton)) || !view->getSceneCamera())
        return true;

    const auto behaviour = m_currentBehaviour;
    if (flags & Yx::MouseFlag::LeftButton) {
        view->abortRender();
        // The flags can report a left button whose press this handler did not accept; such a move
        // does not reach the behaviour.
        if (behaviour && m_lButtonEnabled)
            behaviour->processLButtonMove(flags, point, s_prevPoint);
    } else if (behaviour) {
        behaviour->processMButtonMove(flags, point, s_prevPoint);
    }
    // Stored after the behaviour has run, since it needs the old value. A left drag takes `point`
    // by reference and may change it, and the changed point is then the start of the next step.
    s_prevPoint = point;
    view->update(true);
    finishEvent();
    return true;
}

// The wheel

bool ManipulatingHandler::OnMouseWheel(unsigned, int delta, Vec2i point)
{
    using Settings = Yx::NavigationSettings;
    // The wheel acts on the input viewer, which need not be the active one that the buttons use.
    const auto viewer = Yx::BaseViewer::getInputViewer();
    const auto view = OglViewer::of(viewer);
    const SmartPtr<NavigationCtrl> control = view ? view->getNavigationCtrl() : nullptr;
    if (!control)
        return false;

    constexpr float amountPerNotch = 0.05f;
    const auto app = Yx::theApp();
    // A positive amount increases the distance. With forward set to zoom in, one forward notch
    // gives -0.05, which takes a surface 10 away to 9.375.
    const int outwards = app->navigation().get(Settings::WheelForwardZoomsIn) ? -delta : delta;
    const float amount = outwards * (amountPerNotch / Yx::WheelDelta);

    const auto camera = view->getSceneCamera();
    const auto regular = viewer->getNavigationHandler();
    // The comparison works as an exclusive or: holding Shift reverses the setting, whichever way
    // it is set.
    const bool toCursor = app->navigation().get(Settings::ZoomToCursor) != Yx::InputState::isKeyDown(Yx::Key::Shift);
    // Moving towards the cursor shifts the camera sideways too, so it needs a perspective camera
    // and a navigation handler that permits moving. Otherwise the control zooms by the same
    // amount.
    if (toCursor && isA<PerspCamera>(camera) && !(regular && regular->isNoMove()))
        zoomToCursor(*view, *camera, point, amount);
    else
        control->zoomIn(amount, true);
    view->update(true);
    updateViewStatusBar();
    return true;
}

void ManipulatingHandler::zoomToCursor(OglViewer& view, Camera& camera, Vec2i point, float amount)
{
    // Kept in use from notch to notch, so that a notch need not wait for a frame.
    if (!m_depthSelector)
        m_depthSelector = make<DepthBufferSelector>();
    if (!m_scanDepthSelector)
        m_scanDepthSelector = make<DepthBufferSelector>();
    const auto surface =
        surfacePointInViewAt(view, point, *m_scanDepthSelector, *m_depthSelector, DepthBufferSelector::RADIUS_SMALL);
    m_wheelAtRest.scheduleOnce(WheelAtRestSeconds);

    // Held from reading the camera position to setting it, so that the step is applied to the
    // position it was computed from.
    const AllocCamera lock(&camera);
    Vec3f target = surface.value_or(Vec3f());
    if (!surface) {
        // Over the background the pace starts from that of the last surface, and settles at a distance of 10.
        const auto [width, height] = view.getViewSize();
        // Window points count from the top, viewport points from the bottom, hence the flipped y.
        const auto ray = camera.getRayFromViewportCoord({point.x, height - point.y}, width, height);
        // For example, a last distance of 20 puts the target 17.5 along the ray, and one notch
        // inwards from there leaves about 16.4 for the next.
        target = ray.origin + ray.direction.normalized() * (0.75f * m_wheelDistance + 2.5f);
    }
    // Scaling the offset from the target moves the camera along its line to that point, so the
    // point stays at the same place on the screen.
    const Vec3f offset = (camera.getCamPos() - target) * distanceFactor(amount);
    m_wheelDistance = offset.length();
    // A camera exactly on the target has no offset to scale and could never get away, so it is put
    // one unit aside along x.
    camera.setCamPos(target + (m_wheelDistance > 0 ? offset : Vec3f(1, 0, 0)));
}

// Gives up only the selector of the scan points; the one for everything drawn stays until
// deactivation. The next notch towards the cursor makes a new one.
void ManipulatingHandler::onWheelAtRest()
{
    m_scanDepthSelector.reset();
}

// The 3D mouse

bool ManipulatingHandler::On3DMouse(const Yx::Mouse3dMotion& motion)
{
    const auto view = getOglViewer();
    const auto behaviour = m_currentBehaviour;
    if (!view || !behaviour || !behaviour->process3dMouse(motion))
        return false;
    show3dMouseStep(*view);
    return true;
}

bool ManipulatingHandler::On3DMouseZero()
{
    const auto view = getOglViewer();
    const auto behaviour = m_currentBehaviour;
    if (!view || !behaviour)
        return false;
    // The event counts as handled even if the behaviour has nothing new to show; only the redraw
    // depends on its answer.
    if (behaviour->process3dMouseZero())
        show3dMouseStep(*view);
    return true;
}

void ManipulatingHandler::show3dMouseStep(OglViewer& view) const
{
    view.update(true);
    const auto viewer = Yx::BaseViewer::getViewer(&view);
    if (const auto cursor = cursorIn(&view); cursor && viewer && viewer->isQuickView())
        viewer->updateCursor(*cursor);
    else
        updateViewStatusBar();
}

// Changes of view

bool ManipulatingHandler::OnActiveViewChanged()
{
    // The object was checked against the scene of the former view, so it is dropped before
    // anything else happens.
    Behaviour::objManipulator().setObject(nullptr, false);
    if (!getActiveViewer())
        return leaveAtOnce();
    if (const auto view = getOglViewer(); view && m_currentBehaviour) {
        m_currentBehaviour->setOglViewer(view);
        m_currentBehaviour->processActiveViewChange();
    }
    showCursor(&Behaviour::getCursorShapeUp);
    updateViewStatusBar();
    return true;
}

bool ManipulatingHandler::OnInputViewChanged()
{
    if (!Yx::BaseViewer::getInputViewer())
        return leaveAtOnce();
    // Setting the same behaviour again is not idle: it hands the behaviour the view that is
    // current now.
    setCurrentBehaviour(m_currentBehaviour);
    updateViewStatusBar();
    return true;
}

} // namespace Yx3d
