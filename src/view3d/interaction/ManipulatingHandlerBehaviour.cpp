/*
 * Gives the modes of a view their shared ways of reading held keys, turning and panning the camera
 * and finding points of the scene. The camera and its navigation controller are fetched from the
 * stored view at each call, and without a view the camera operations do nothing. Keys take two
 * paths: a stroke runs its command as the event arrives, while held keys are polled step by step
 * and answer whether they moved something. A pan has an order: panButtonDown leaves the surface
 * point or the scale that panButtonMove then works with.
 */
#include "view3d/interaction/ManipulatingHandlerBehaviour.h"

#include "model/AppInterface.h"
#include "model/Command.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "window/Desktop.h"
#include "window/InputState.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;

struct KeyCommand {
    unsigned key;
    const char* id;
};

constexpr KeyCommand StrokeCommands[] = {
    {'X', "View3d:CameraAttachToPt"}, {'T', "View3d:AlignCamToPlaneNormalOneClick"},
    {'1', "PointSize:One"},           {'2', "PointSize:Two"},
    {'3', "PointSize:Three"},         {'4', "PointSize:Distance"},
    {Key::Caret, "GapFiller:Toggle"},
};

// Polled at each step by processCommonKeysDown, which leaves them out of its answer: on their own
// these keys do not ask for a further step.
constexpr KeyCommand HeldCommands[] = {
    {'P', "Camera3d:ToggleCameraPerspOrtho"},
    {'C', "View3d:ToggleTomograph"},
    {Key::Backspace, "View3d:CameraUndoMove"},
};

/// How much of the default view a camera shows, but at most 1.
float zoomDamping(const Camera* camera)
{
    if (!camera)
        return 1;
    const float width = camera->getWidth(1);
    // An orthographic view compares widths, a perspective one half its opening angle, which is the
    // arctangent of half the width at distance 1. If the default half angle were 45 degrees, a
    // width of 1 would give 26.6 / 45, or about 0.59.
    if (isA<OrthoCamera>(camera))
        return std::min(width / Camera::getDefaultWidth(), 1.0f);
    const float defaultHalfAngle = std::atan(Camera::getDefaultWidth() / 2 / Camera::getDefaultDistance());
    return std::min(std::atan(width / 2) / defaultHalfAngle, 1.0f);
}

/// The jump that takes a position from the margin at one end of a side to the other end.
int wrapAround(int position, int side)
{
    constexpr int margin = 128;
    // The jump is shorter than the side by both margins, so the cursor lands outside the opposite
    // margin and does not jump straight back. With a side of 1000, inner is 744: 900 goes to 156,
    // and 100 goes to 844. A side of 256 or less has no room between the margins and gives no
    // jump.
    const int inner = side - 2 * margin;
    if (inner <= 0)
        return 0;
    return position > side - margin ? -inner : position < margin ? inner : 0;
}

} // namespace

ManipulatingHandlerBehaviour::ManipulatingHandlerBehaviour() = default;
ManipulatingHandlerBehaviour::~ManipulatingHandlerBehaviour() = default;

void ManipulatingHandlerBehaviour::setOglViewer(OglViewer* viewer)
{
    using Settings = Yx::NavigationSettings;
    // The new viewer is stored in any case, but the display setting is applied just when it
    // differs from the old one and is not null.
    if (std::exchange(m_viewer, viewer) != viewer && viewer) {
        const int display = Yx::theApp()->navigation().get(Settings::RotationPointDisplay);
        viewer->setDisplayRotationPoint(display == Settings::AlwaysShown, true);
    }
}

SmartPtr<Camera> ManipulatingHandlerBehaviour::camera() const
{
    return m_viewer ? m_viewer->getSceneCamera() : nullptr;
}

SmartPtr<NavigationCtrl> ManipulatingHandlerBehaviour::navigation() const
{
    return m_viewer ? m_viewer->getNavigationCtrl() : nullptr;
}

SmartPtr<Yx::BaseViewer> ManipulatingHandlerBehaviour::hostViewer() const
{
    return Yx::BaseViewer::getViewer(m_viewer);
}

Vec3f ManipulatingHandlerBehaviour::manipulatedObjectInView() const
{
    const Vec3d<double>& global = objManipulator().getWorldPosition();
    const auto host = dynamicCast<Yx::Base3dViewer>(hostViewer());
    // The transformation is done in doubles and narrowed to float last, so that large global
    // coordinates lose less precision. Without a 3D host the global position is returned as it is.
    return Vec3f(host ? host->getTrafoFromGlobal().transformPoint(global) : global);
}

bool ManipulatingHandlerBehaviour::isSmartHandlerActive() const
{
    const auto host = hostViewer();
    const auto handler = host ? host->getNavigationHandler() : nullptr;
    return handler && handler->isSmartHandlerActive();
}

// Keys

bool ManipulatingHandlerBehaviour::key(unsigned code)
{
    return Yx::InputState::isKeyDown(code);
}

bool ManipulatingHandlerBehaviour::keyAccel()
{
    return key(Key::Shift);
}

bool ManipulatingHandlerBehaviour::keyNavMod()
{
    return key(Key::Control);
}

bool ManipulatingHandlerBehaviour::isRightMouseButtonPressed()
{
    // The key state goes by the physical button, so with swapped buttons the right click is found
    // under the left button's code.
    return key(Yx::Desktop::the().areButtonsSwapped() ? Key::LeftButton : Key::RightButton);
}

bool ManipulatingHandlerBehaviour::isRiseKeyDown() const
{
    // Page Up rises or rolls, never both: processCommonKeysDown tests the same flag the other way
    // round for the roll.
    return key('R') || (key(Key::PageUp) && !m_alternativeMovement);
}

bool ManipulatingHandlerBehaviour::isSinkKeyDown() const
{
    return key('F') || (key(Key::PageDown) && !m_alternativeMovement);
}

void ManipulatingHandlerBehaviour::setAlternativeMovement(bool on)
{
    // Even a call that changes nothing disarms, so a caller that passes the negated state at each
    // keyboard repeat flips it once per press of G.
    if (std::exchange(m_alternativeMovementArmed, false))
        m_alternativeMovement = on;
}

bool ManipulatingHandlerBehaviour::cancelDrag()
{
    // A drag of the camera, or one that has not moved the object yet, has nothing to put back.
    ObjectManipulatingInterface& state = objManipulator();
    if (!state.getObject() || !state.isMovedSinceStart())
        return false;
    state.restoreStartTransform();
    return true;
}

// An override has to call this one for G, or setAlternativeMovement would stay disarmed after its
// first use.
bool ManipulatingHandlerBehaviour::processKeyUp(unsigned key)
{
    if (key == 'G')
        m_alternativeMovementArmed = true;
    return false;
}

bool ManipulatingHandlerBehaviour::processCommonKeysStrokes(unsigned key)
{
    if (const auto entry = std::ranges::find(StrokeCommands, key, &KeyCommand::key); entry != std::end(StrokeCommands))
        Yx::UIDispatcher::run(entry->id);
    return false;
}

bool ManipulatingHandlerBehaviour::processCommonKeysDown()
{
    const auto control = navigation();
    if (!control)
        return false;
    bool handled = false;
    // Collects the answer while it tests one key, so several held keys act in the same step: R
    // with Q both rises and rolls.
    const auto takes = [&](bool held) {
        handled |= held;
        return held;
    };

    if (takes(key('V')))
        control->setViewAlignedAngle(0, true);
    if (takes(isRiseKeyDown()))
        control->moveZ(true, pace());
    if (takes(isSinkKeyDown()))
        control->moveZ(false, pace());
    if (takes(key('O'))) {
        Yx::UIDispatcher::run(keyAccel() ? "Camera3d:ActivatePrevViewingDirection"
                                         : "Camera3d:ActivateNextViewingDirection");
    }
    for (const auto& [code, id] : HeldCommands) {
        if (key(code))
            Yx::UIDispatcher::run(id);
    }

    constexpr float rollStep = 0.01f;
    if (takes(key('Q') || (key(Key::PageUp) && m_alternativeMovement)))
        control->turnViewAligned(rollStep);
    if (takes(key('E') || (key(Key::PageDown) && m_alternativeMovement)))
        control->turnViewAligned(-rollStep);
    return handled;
}

// Turning and panning

Vec2f ManipulatingHandlerBehaviour::computeTurningAngles(float rate) const
{
    if (!m_viewer)
        return {};
    // At the default rate this is 18 units, or 180 degrees, before damping. A drag across the full
    // width thus turns a whole circle and one down the full height half of it: in a view 1000
    // pixels wide, one pixel is 0.036 units, or 0.36 degrees.
    const float halfTurn = zoomDamping(camera()) * rate * std::numbers::pi_v<float>;
    const Vec2f size(m_viewer->getViewSize());
    return {2 * halfTurn / size.x, halfTurn / size.y};
}

Vec2f ManipulatingHandlerBehaviour::turnVertHor(float pixels, bool vertical, bool keepLevel)
{
    const Vec2f rates = computeTurningAngles(defaultTurningRate);
    if (const auto control = navigation())
        vertical ? control->turnVertical(pixels * rates.x, keepLevel) : control->turnHorizontal(pixels * rates.x);
    return rates;
}

void ManipulatingHandlerBehaviour::panButtonDown(Vec2i point)
{
    const auto control = navigation();
    if (!control)
        return;
    constexpr float assumedDistance = 5;
    const double width = control->getCameraWidth(assumedDistance);
    m_panScale = {width / m_viewer->getViewSizeX(), width / m_viewer->getViewSizeY()};
    // Set anew at each press: a press that hits no surface clears the point of the pan before, and
    // panButtonMove falls back to the scale, which takes the scene to be 5 units away.
    m_panDepthPick = convertPixelCoordTo3DCoord(point);
}

void ManipulatingHandlerBehaviour::panButtonMove(Vec2i point, Vec2i previous)
{
    const auto control = navigation();
    const auto current = camera();
    if (!control || !current)
        return;
    const AllocCamera lock(current);
    if (m_panDepthPick) {
        const auto [width, height] = m_viewer->getViewSize();
        // Pixels count from the top, the projection from the bottom: in a view 600 high, y = 100
        // becomes 500. With a picked point the step follows from where the cursor is now, so
        // `previous` is not needed.
        const Vec2i fromBottom(point.x, height - point.y);
        current->setCamPos(current->getCamPos() +
                           current->calcRelativeMovementToProjectPoint(*m_panDepthPick, fromBottom, width, height));
    } else {
        // The camera moves against the drag, so that the scene goes along with the cursor. At 0.01
        // per pixel, 10 pixels to the right shift it by -0.1 in x; 10 pixels down raise it by 0.1,
        // as pixel rows grow downwards.
        const Vec2i drag = point - previous;
        control->setCameraPos(control->getCameraPos() +
                              Vec3d<double>(-drag.x * m_panScale.x, drag.y * m_panScale.y, 0));
    }
}

void ManipulatingHandlerBehaviour::setContinuousMousePos(Vec2i& point) const
{
    if (!m_viewer)
        return;
    const Vec2i cursor = Yx::InputState::getCursorPos(), size = m_viewer->getViewSize();
    for (const Vec2i jump : {Vec2i(0, wrapAround(point.y, size.y)), Vec2i(wrapAround(point.x, size.x), 0)}) {
        if (jump != Vec2i()) {
            Yx::InputState::warpCursor(cursor + jump);
            point += jump;
        }
    }
}

bool ManipulatingHandlerBehaviour::isMouseInRollZone(Vec2i point, bool circular) const
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (!m_viewer || (active && active->isQuickView()))
        return false;
    const Vec2i size = m_viewer->getViewSize(), offset = point - size / 2;
    if (circular) {
        const int inner = m_viewer->getNavigationBorderRadius(), outer = m_viewer->getRollSensitiveAreaRadius();
        // Squared lengths spare the root, and both limits are exclusive. With radii of 100 and
        // 120, an offset of 110 is inside, as 12100 lies between 10000 and 14400.
        return inner * inner < offset.dot(offset) && offset.dot(offset) < outer * outer;
    }
    const int band = m_viewer->getRollSensitiveAreaWidth();
    // With a band of 50 in a view 1000 wide, x = 49 and x = 951 are in the zone, 50 and 950 are
    // not. The height is measured from the middle, half to either side.
    return (point.x < band || point.x > size.x - band) &&
           std::abs(offset.y) < m_viewer->getRollSensitiveAreaHeight() / 2;
}

// Points of the scene

void ManipulatingHandlerBehaviour::animateLookAtPoint(const Vec3f& point)
{
    if (const auto current = camera()) {
        CameraAnimation flight(m_viewer, true);
        flight.setDuration(0.5f);
        current->setCamDir((point - current->getCamPos()).normalized());
    }
}

std::optional<Vec3f> ManipulatingHandlerBehaviour::convertPixelCoordTo3DCoord(Vec2i pixel) const
{
    if (!m_viewer)
        return std::nullopt;
    return surfacePointInViewAt(*m_viewer, pixel, DepthBufferSelector::RADIUS_LARGE);
}

} // namespace Yx3d
