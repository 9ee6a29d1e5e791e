/*
 * Turns key events into camera motion, steps of the manipulator and the start or end of object
 * modes. A key press is offered to the manipulator first, then to Escape, the zoom and the
 * behaviour, and last the held keys are polled; while that poll answers true, a timer repeats it.
 * Moving or turning by keypad plays a tiny drag through a temporary handler that takes the active
 * viewer over and asks to leave at once. The release of such a key records the result for undo and
 * resets the growing rotation step, which handlers share.
 */
#include "view3d/interaction/ManipulatingHandler.h"

#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/Shapes.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/interaction/ObjectManipulationBehaviours.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/interaction/_3ManipulatorVisHelper.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"

#include <utility>

namespace Yx3d {
namespace {

namespace Key = Yx::Key;
namespace HandleKind = Yx::ManipulatorSupport;

constexpr double KeyRepeatInterval = 0.05;

/// The keypad's digits, as they drive the manipulator.
enum ManipulatorKey : unsigned {
    OtherManipulator = Key::Numpad0,
    MoveDown = Key::Numpad0 + 2,
    MoveLeft = Key::Numpad0 + 4,
    MoveRight = Key::Numpad0 + 6,
    TurnLeft = Key::Numpad0 + 7,
    MoveUp = Key::Numpad0 + 8,
    TurnRight = Key::Numpad0 + 9,
};

// Decides at a key's release whether there is a transform to record. OtherManipulator is left out,
// as it just switches between manipulators.
bool changesManipulator(unsigned key)
{
    constexpr unsigned keys[] = {MoveDown, MoveLeft, MoveRight, MoveUp, TurnLeft, TurnRight, Key::Add, Key::Subtract};
    return std::ranges::count(keys, key) > 0;
}

std::optional<float> zoomOfKey(unsigned key)
{
    // The keypad's plus and minus get here when the manipulator has not taken them; while one is
    // shown, they scale its handles instead.
    switch (key) {
    case Key::Subtract:
    case Key::Minus: return 0.20000005f;
    case Key::Add:
    case Key::Plus: return -0.1666667f;
    default: return std::nullopt;
    }
}

SmartPtr<_3Object> currentManipulator()
{
    const auto context = _3Models::context();
    return context ? context->manipulators().getManipulatorCurrent() : nullptr;
}

_3ObjectList handlesOf(_3Object& manipulator, OglViewer& view)
{
    // The lock ends with this function, before scaleInPlace takes the write lock for the handles
    // of the returned list.
    const AllocScene lock(&view, AllocScene::getReadContext());
    Gather3dManipulationHandlesVisitor handles;
    manipulator.traverseVisitor(handles, Walk::PreAndDone);
    return handles.getList();
}

/// The tags are on the transform above a handle.
bool isTagged(const _3Object& handle, Yx::AttrName name, int value)
{
    const auto* transform = dynamicCast<_3Transform>(handle.getParent());
    const auto* tag = transform ? transform->findAttribute<int>(Yx::AttrNames::key(name)) : nullptr;
    // A handle without such a transform or tag matches no value, so facingHandle passes it over.
    return tag && tag->get() == value;
}

/// The axis that points most nearly at the viewer; of equals, the last.
int viewAxis(Camera& camera)
{
    const Vec3f direction = camera.extractCamDir();
    // Signs are dropped, so looking along an axis or against it picks the same one: (0.5, -0.7,
    // 0.5) gives 1, the y axis.
    const float x = std::abs(direction.x), y = std::abs(direction.y), z = std::abs(direction.z);
    return z >= x && z >= y ? 2 : y >= x ? 1 : 0;
}

/// The handle of that kind that works in the plane of the screen, or null.
SmartPtr<_3Object> facingHandle(_3Object& manipulator, int kind, OglViewer& view)
{
    // The view must have a camera here; handleManipulatorKeyboardInput checks that before it looks
    // for a handle.
    const int axis = viewAxis(*view.getSceneCamera());
    SmartPtr<_3Object> found;
    for (const auto& handle : handlesOf(manipulator, view)) {
        if (isTagged(*handle, Yx::AttrName::HandleKind, kind) && isTagged(*handle, Yx::AttrName::HandleAxis, axis))
            found = handle;
    }
    return found;
}

void scaleInPlace(_3Transform& transform, double factor, OglViewer& view)
{
    const AllocScene lock(&view, AllocScene::getWriteContext());
    if (const auto trafo = transform.getDTrafoOut())
        transform.setDTrafoOut(Mat4d<double>::scaling({factor, factor, factor}) * *trafo);
}

/// Each handle grows in its place, but the rings of a rotation grow together.
bool scaleHandles(_3Object& manipulator, double factor, OglViewer& view)
{
    const auto root = dynamicCast<_3Transform>(manipulator.getChild(0));
    // The false leaves the key untaken, and OnKeyDown goes on to zoom with it.
    if (!root)
        return false;
    for (const auto& handle : handlesOf(manipulator, view)) {
        const SmartPtr<_3Transform> own = dynamicCast<_3Transform>(handle->getParent());
        if (!own)
            return false;
        const bool isRing = isTagged(*handle, Yx::AttrName::HandleKind, HandleKind::Rotate);
        scaleInPlace(isRing ? *root : *own, factor, view);
        // A ring has scaled the root, which carries the other rings as well. Going on would scale
        // the root once per ring: three rings at 1.025 would grow by about 1.077.
        if (isRing)
            break;
    }
    return true;
}

/// False for a manipulator that keeps no history.
bool recordForUndo(_3Transform& manipulator)
{
    using History = std::vector<Mat4d<double>>;
    const Yx::AllocMain lock;
    // A new step makes the undone ones obsolete, so redo is emptied first, also when there is no
    // undo history to add to.
    if (auto* redo = manipulator.findAttribute<History>(Yx::AttrStrings::key(Yx::Message::TrafoRedo)))
        redo->store({});
    auto* undo = manipulator.findAttribute<History>(Yx::AttrStrings::key(Yx::Message::TrafoUndo));
    if (undo) {
        History steps = undo->get();
        // The entry is the transform as the motion has left it. As this runs at the key's release,
        // a key held for many steps adds a single entry.
        steps.emplace_back(manipulator.getTrafoOut());
        undo->store(steps);
    }
    return undo;
}

bool isSpatial(const SmartPtr<Yx::BaseViewer>& viewer)
{
    return viewer && viewer->getViewerType() == Yx::ViewerType::Spatial;
}

Vec2i screenStep(unsigned key)
{
    switch (key) {
    case MoveDown: return {0, 1};
    case MoveLeft: return {-1, 0};
    case MoveRight: return {1, 0};
    // Stands for MoveUp, so callers may pass just the four move keys. Up is negative because pixel
    // rows grow downwards.
    default: return {0, -1};
    }
}

/// A temporary handler that has taken a press on the handle at (0, 0), and leaves at its next event.
SmartPtr<ObjectManipulationHandler> playHandle(const SmartPtr<_3Object>& handle)
{
    // Callers have made sure through isSpatial that there is an active viewer. If the handler does
    // not support it, the step comes back neither installed nor holding the handle.
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    const auto step = make<ObjectManipulationHandler>(false, false);
    step->setNoMove(viewer->isQuickView());
    step->setTemporary(true);
    if (step->isViewerSupported(viewer)) {
        viewer->setEventHandler(step);
        step->setHandle(handle, 0, {0, 0});
    }
    return step;
}

void showFloatingToolbar()
{
    const auto context = Yx::StateContext::current();
    const auto selected = context.getFirstSelectionObject();
    if (!isA<Yx::ClippingBox>(selected) && !Yx::ClippingBoxHelper::isClippingBoxContainer(selected) &&
        !isA<Yx::LayoutPlan>(selected))
        Yx::UIDispatcher::run("Host:ShowFloatingToolbarManipulator", context);
}

} // namespace

bool ManipulatingHandler::OnKeyDown(unsigned key, bool isRepeat)
{
    const auto view = acceptKeyEvents() ? getOglViewer() : nullptr;
    const SmartPtr<NavigationCtrl> control = view ? view->getNavigationCtrl() : nullptr;
    if (!control)
        return false;
    if (handleManipulatorKeyboardInput(key))
        return true;

    // The copy keeps the behaviour alive through its own calls, even if one of them leads to
    // another current behaviour.
    const auto behaviour = m_currentBehaviour;
    bool handled = false;
    bool reverted = false;
    if (behaviour) {
        // The manipulator's state is shared by the behaviours, so it is pointed at this view's
        // selection before cancelDrag reads it. With nothing selected, cancelDrag has no object
        // and answers false.
        ManipulatingHandlerBehaviour::objManipulator().setObject(checkSelectedObject(view), false);
        // Escape ends the drag in progress where it began; the drags released before it stay.
        if (key == Key::Escape && m_lButtonEnabled && behaviour->cancelDrag()) {
            enableLButton(false);
            handled = reverted = true;
            // A handler of one drag gives the view back.
            if (isTemporary())
                requestDeletion();
        } else if (key == Key::Escape && !m_lButtonEnabled && behaviour->endsOnEscape()) {
            // Returns at once, since the viewer has another handler by now and this one may have
            // lost its last owner.
            return endMode();
        }
    }
    // An Escape that has put a drag back is used up and does not reach processKeyDown as well.
    if (!reverted) {
        const auto zoom = zoomOfKey(key);
        handled = zoom.has_value();
        if (zoom)
            control->zoomIn(*zoom, true);
        else if (behaviour && key != Key::Control && !isTemporary())
            handled = behaviour->processKeyDown(key);
    }

    // The key's first step comes now, within the hold of the motion that the timer goes on with. The timer steps a
    // held key at its own pace; a step at each of the keyboard's repeats as well would go as fast as they come.
    m_keysHold.hold(true);
    const bool timerSteps = isRepeat && m_motionTimer.isScheduled();
    const bool repeat = behaviour && !timerSteps && behaviour->processKeysTimer();
    if (handled || repeat) {
        showCursor(&ManipulatingHandlerBehaviour::getCursorShapeDown);
        view->update(true);
    }
    // A timer that runs already is left alone, so that a second key joins the motion without
    // disturbing its rhythm.
    if (repeat && !m_motionTimer.isScheduled())
        m_motionTimer.schedule(KeyRepeatInterval);
    // The hold was taken before it was known whether the key moves something. If no motion runs,
    // it is given back here; one that an earlier key keeps going retains it.
    if (!m_motionTimer.isScheduled())
        stopKeyMotion();
    finishEvent();
    // A repeat that the timer serves counts as handled although nothing was done for it here.
    return handled || repeat || timerSteps;
}

bool ManipulatingHandler::OnKeyUp(unsigned key)
{
    if (!acceptKeyEvents())
        return false;
    // Comes before the test for a view, so that the shared rotation step is reset even without
    // one.
    handleManipulatorKeyboardInputEnd(key);
    const auto view = getOglViewer();
    if (!view)
        return false;

    const auto behaviour = m_currentBehaviour;
    const bool handled = behaviour && behaviour->processKeyUp(key);
    if (handled)
        view->update(true);
    // While the timer runs, the cursor of the motion stays. OnTimer puts the resting one back when
    // it finds no key to act on.
    if (!m_motionTimer.isScheduled())
        showRestingCursor();
    finishEvent();
    return handled;
}

void ManipulatingHandler::OnTimer()
{
    // A step may run a command that gives the viewer another handler. Without this reference the
    // handler could be destroyed in the middle of its own timer call.
    const SmartPtr<ManipulatingHandler> keepAlive = this;
    const auto view = getOglViewer();
    if (const auto behaviour = m_currentBehaviour; view && behaviour && behaviour->processKeysTimer()) {
        view->update(true);
    } else {
        stopKeyMotion();
        showRestingCursor();
    }
    updateViewStatusBar();
}

namespace {

/// The object mode that the viewer runs; null when it runs none.
SmartPtr<ManipulatingHandler> objectModeOf(const Yx::BaseViewer& viewer)
{
    const auto mode = dynamicCast<ManipulatingHandler>(viewer.getNavigationHandler());
    return mode && mode->isObjectMode() ? mode : nullptr;
}

} // namespace

void ManipulatingHandler::startObjectMode(Yx::BaseViewer& viewer, SmartPtr<ManipulatingHandler> mode)
{
    const auto running = objectModeOf(viewer);
    // Has to be read before setEventHandler, which puts the new mode in its place. If walking
    // gives way to mode A and A to mode B, B remembers walking and not A.
    mode->m_navigationBefore = running ? running->m_navigationBefore : viewer.getNavigationHandler();
    viewer.setEventHandler(std::move(mode));
}

void ManipulatingHandler::endObjectMode(Yx::BaseViewer& viewer)
{
    if (const auto mode = objectModeOf(viewer))
        mode->endMode();
}

bool ManipulatingHandler::endMode()
{
    // The viewer may hold the last reference and drops it in setEventHandler, while this function
    // is still running.
    const SmartPtr<ManipulatingHandler> keepAlive = this;
    if (Yx::BaseViewer* viewer = getViewer()) {
        // Taken out of the member, so that the ended mode does not keep the old navigation alive.
        // Null leads to the viewer's default navigation.
        auto navigation = std::exchange(m_navigationBefore, nullptr);
        viewer->setEventHandler(navigation ? std::move(navigation) : makeDefaultNavigation(*viewer));
    }
    return true;
}

void ManipulatingHandler::stopKeyMotion()
{
    m_motionTimer.unschedule();
    m_keysHold.hold(false);
}

void ManipulatingHandler::showRestingCursor() const
{
    // A left button that is down means a drag, which keeps its own cursor.
    if (!Yx::InputState::isKeyDown(Key::LeftButton))
        showCursor(&ManipulatingHandlerBehaviour::getCursorShapeUp);
}

bool ManipulatingHandler::handleManipulatorKeyboardInput(unsigned key)
{
    const auto view = getOglViewer();
    const auto manipulator = currentManipulator();
    if (!manipulator || !view || !view->getSceneCamera())
        return false;

    switch (key) {
    case OtherManipulator: Yx::UIDispatcher::run("View3d:ToggleBetweenManipulators"); return false;
    case Key::Add: return scaleHandles(*manipulator, 1.025, *view);
    case Key::Subtract: return scaleHandles(*manipulator, 0.975, *view);
    case TurnLeft:
    case TurnRight: {
        // The turn speeds up while the key is held: the first step is 0.001 + 0.0025 = 0.0035, the
        // second 0.0045, and from the hundredth on it stays at about 0.1025. The right turn takes
        // the same amounts with a minus.
        s_keyRotationStep = std::min(s_keyRotationStep + 0.001f, 0.1f);
        const float angle = key == TurnLeft ? s_keyRotationStep + 0.0025f : -0.0025f - s_keyRotationStep;
        if (!isSpatial(Yx::BaseViewer::getActiveViewer()) || !manipulator->getChild(0))
            return true;
        const auto handle = facingHandle(*manipulator, HandleKind::Rotate, *view);
        if (!handle)
            return false;
        const auto step = playHandle(handle);
        if (auto* behaviour = dynamic_cast<ObjectManipulationRotateBehavior*>(step->getLeftMouseButtonBehaviour())) {
            if (behaviour->getVisHelper())
                behaviour->getVisHelper()->setVisible(false);
            ObjectManipulationHandlerBehavior::hideFloatingToolbar();
            const AllocScene lock(nullptr, AllocScene::getReadContext());
            behaviour->rotateByAngle(angle);
        }
        // Asked for also when no rotation behaviour was there to turn, so that the temporary
        // handler does not stay in the viewer.
        step->requestDeletion();
        return true;
    }
    case MoveDown:
    case MoveLeft:
    case MoveRight:
    case MoveUp: {
        if (!isSpatial(Yx::BaseViewer::getActiveViewer()) || !manipulator->getChild(0))
            return true;
        const auto handle = facingHandle(*manipulator, HandleKind::Move, *view);
        if (!handle)
            return false;
        const auto step = playHandle(handle);
        if (ManipulatingHandlerBehaviour* behaviour = step->getLeftMouseButtonBehaviour()) {
            ObjectManipulationHandlerBehavior::hideFloatingToolbar();
            const AllocScene lock(nullptr, AllocScene::getReadContext());
            // The press was played at (0, 0), so this position is itself the drag: one pixel in
            // the key's direction. It is a variable because processLButtonMove takes a reference
            // that it may change.
            Vec2i to = screenStep(key);
            behaviour->processLButtonMove(0, to, {0, 0});
        }
        step->requestDeletion();
        return true;
    }
    default: return false;
    }
}

void ManipulatingHandler::handleManipulatorKeyboardInputEnd(unsigned key)
{
    // The release of whatever key ends the speed-up, not just that of a turning key.
    s_keyRotationStep = 0;
    const auto manipulator = changesManipulator(key) ? dynamicCast<_3Transform>(currentManipulator()) : nullptr;
    // The steps have hidden the toolbar, and it comes back once the motion is over, provided that
    // the manipulator keeps an undo history.
    if (manipulator && recordForUndo(*manipulator))
        showFloatingToolbar();
}

} // namespace Yx3d
