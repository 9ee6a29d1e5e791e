/*
 * Turns mouse drags, held keys and 3D mouse motion into camera movement. The base class holds what
 * the modes share: key tests, the roll zone, sliding, panning and the flight on a double click.
 * Flying and walking build on the common steering class and differ in rolling and in how they
 * treat height, while translating shifts the camera without turning it and rolling turns it about
 * the middle of the view. Movement goes mostly through navigation(), which may be null and is
 * tested first. The timer and 3D mouse methods return whether they acted.
 */
#include "view3d/interaction/CameraBehaviours.h"

#include "model/Command.h"
#include "view3d/annotation/_3DocumentationObject.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;
using Yx::CursorId;

constexpr float Pi = std::numbers::pi_v<float>;

/// From the units of a 3D mouse to radians.
constexpr double Mouse3dGain = 0.008;
/// Where there is no rotation centre to set the pace.
constexpr double Mouse3dSpeed = 5;

} // namespace

// What all share

BaseCameraBehaviour::Step3d::Step3d(const Yx::Mouse3dMotion& motion, const Camera& camera)
{
    // A camera without perspective is treated as one with a 60 degree view.
    const auto* perspective = dynamicCast<PerspCamera>(&camera);
    // Narrow views move and turn more slowly. A 90 degree view gives sqrt(tan 45°) = 1, a 60
    // degree view about 0.76. The push along y and the roll are left unscaled.
    const double zoom = std::sqrt(std::tan((perspective ? perspective->getFOVX() : Pi / 3) / 2));
    const auto push = motion.translation * (motion.factor * Mouse3dGain);
    const auto twist = motion.rotation * (motion.factor * Mouse3dGain);
    shift = {zoom * push.x, push.y, -zoom * push.z};
    tilt = float(-zoom * twist.x);
    heading = float(-zoom * twist.y);
    roll = float(twist.z);
}

bool BaseCameraBehaviour::isForwardKeyDown()
{
    return key(Key::Up) || key('W');
}

bool BaseCameraBehaviour::isBackKeyDown()
{
    return key(Key::Down) || key('S');
}

bool BaseCameraBehaviour::isLeftKeyDown()
{
    return key(Key::Left) || key('A');
}

bool BaseCameraBehaviour::isRightKeyDown()
{
    return key(Key::Right) || key('D');
}

bool BaseCameraBehaviour::isNoMove() const
{
    return m_owner.isNoMove();
}

// Without a host viewer the view does not count as locked.
bool BaseCameraBehaviour::isLockedView() const
{
    const auto host = hostViewer();
    return host && host->isQuickView();
}

// Passed both to the roll zone test and to the drawing of the indicator, so that the two agree on
// the same layout.
bool BaseCameraBehaviour::isCombined() const
{
    return m_owner.getType() == HandlerType::ExaminingAndFlying;
}

bool BaseCameraBehaviour::isRolling() const
{
    // Judged by where the drag began, not by where the pointer is now, so a drag keeps rolling
    // after it leaves the zone.
    return isRollZoneEnabled() && isMouseInRollZone(m_firstClick, isCombined());
}

void BaseCameraBehaviour::showRollIndicator() const
{
    m_viewer->drawRollIndicatorOverlay(true, true, isCombined());
}

bool BaseCameraBehaviour::hideRollIndicator() const
{
    // The state is read before it is cleared, so that the caller can redraw only when something
    // disappeared.
    const bool shown = m_viewer && m_viewer->getDrawRollIndicatorFlg();
    if (shown)
        m_viewer->drawRollIndicatorOverlay(false, false, false);
    return shown;
}

void BaseCameraBehaviour::rollWithDrag(Vec2i point, Vec2i previous) const
{
    if (const auto control = navigation())
        control->turnViewAligned(point, previous, m_viewer->getViewSize() / 2);
}

void BaseCameraBehaviour::slideWithDrag(Vec2i& point, Vec2i drag, bool keepHeight) const
{
    // May change `point`, which is why the drag comes in already computed.
    setContinuousMousePos(point);
    // The sign of the drag gives the direction and its size the amount: a drag of -12 pixels in y
    // slides with `true` and 12. The sideways part is left to the caller.
    if (const auto control = navigation())
        control->slide(drag.y < 0, pace(), std::abs(drag.y), keepHeight);
}

bool BaseCameraBehaviour::processKeyDown(unsigned key)
{
    // The cursor only tells the user that movement is blocked; the key still goes on to the common
    // handling.
    if (isNoMove())
        m_owner.updateMouseCursor(CursorId::NotAllowed);
    return processCommonKeysStrokes(key);
}

void BaseCameraBehaviour::processLButtonDblClick(unsigned, Vec2i point)
{
    const auto current = camera();
    if (!current || isLockedView())
        return;
    const auto context = _3Models::context();
    const auto hit = context ? context->get3ObjectSelector()->pick(m_viewer, point).hitObject : nullptr;
    // Only a hit node can end the click here. Where nothing was hit, or there is no host, the
    // surface under the pointer is still tried.
    if (const auto host = hostViewer(); hit && host && !Base3dHandler::isFreeViewer(host))
        return;

    // A note or a measurement is what the user means, whatever surface is behind it.
    if (isA<_3DocumentationObject>(hit) || isA<_3MeasureObject>(hit))
        current->flyToObject(hit);
    else if (const auto surface = convertPixelCoordTo3DCoord(point))
        current->flyToPoint(*surface);
    else if (hit)
        current->flyToObject(hit);
}

void BaseCameraBehaviour::processMButtonDown(unsigned, Vec2i point)
{
    if (!isNoMove())
        panButtonDown(point);
}

void BaseCameraBehaviour::processMButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    if (!isNoMove())
        panButtonMove(point, previous);
}

// Flying and walking

bool CameraSteeringBehaviour::processKeyUp(unsigned key)
{
    // Returning false for other keys leaves them unhandled. CameraFlyingBehaviour passes on
    // everything but Space, so B works there too.
    if (key == 'B')
        Yx::UIDispatcher::run("View3d:ToggleWalkMode");
    return key == 'B';
}

bool CameraSteeringBehaviour::processKeysTimer()
{
    const auto control = navigation();
    if (!control || isNoMove())
        return false;
    // Common keys count as movement too, so the result is true even if none of the directions
    // below is held.
    bool moved = processCommonKeysDown();

    struct Direction {
        bool moveKeyDown;
        unsigned turnKey;
        bool vertical;
        bool upOrLeft;
    };
    // Each row pairs a movement key with the letter that turns the same way, so both loops below
    // can share the table.
    const Direction directions[] = {{isForwardKeyDown(), 'I', true, true},
                                    {isBackKeyDown(), 'K', true, false},
                                    {isLeftKeyDown(), 'J', false, true},
                                    {isRightKeyDown(), 'L', false, false}};
    const auto turn = [&](const Direction& to) {
        constexpr float pixels = 5;
        // Turns as a drag of five pixels would, negative for up and left as in window coordinates.
        // The rate that comes back replaces the one in use, also for a drag in progress.
        m_turningRate = turnVertHor(to.upOrLeft ? -pixels : pixels, to.vertical, m_walking);
    };

    // Held keys add up within one tick: forward and left together move diagonally.
    for (const Direction& to : directions) {
        if (!to.moveKeyDown)
            continue;
        moved = true;
        if (m_alternativeMovement)
            turn(to);
        else if (to.vertical)
            control->run(to.upOrLeft, pace(), m_walking);
        else
            control->moveHorizontal(to.upOrLeft, pace());
    }
    for (const Direction& to : directions) {
        if (key(to.turnKey)) {
            moved = true;
            turn(to);
        }
    }
    return moved;
}

void CameraSteeringBehaviour::processLButtonDown(unsigned, Vec2i)
{
    // Fixed at the start of the drag, since steerWithDrag multiplies the pixels of each move by
    // it.
    m_turningRate = computeTurningAngles(defaultTurningRate);
}

void CameraSteeringBehaviour::steerWithDrag(Vec2i& point, Vec2i previous, bool slide) const
{
    const auto control = navigation();
    if (!control)
        return;
    // Has to be taken before slideWithDrag, which may change `point`.
    const Vec2i drag = point - previous;
    // While sliding, the vertical part of the drag becomes travel and the horizontal part turns at
    // half the rate. A drag of (10, -4) slides by 4 and turns by 5 times m_turningRate.x;
    // otherwise it turns by 10 times that and tilts by -4 times m_turningRate.y.
    if (slide) {
        slideWithDrag(point, drag, m_walking);
        control->turnHorizontal(drag.x * m_turningRate.x / 2);
    } else {
        control->turnHorizontal(drag.x * m_turningRate.x);
        control->turnVertical(drag.y * m_turningRate.y, m_walking);
    }
}

void CameraSteeringBehaviour::turnBy(const Step3d& step, const Camera& camera) const
{
    // The setters take absolute angles in radians, while the camera reports degrees, so the step
    // is added to the converted present angle. Both callers have tested navigation() and hold the
    // camera before they come here.
    navigation()->setVerticalAngle(toRadians(camera.getRotXVal()) + step.tilt, m_walking);
    navigation()->setHorizontalAngle(toRadians(camera.getRotZVal()) + step.heading);
}

CameraFlyingBehaviour::CameraFlyingBehaviour(ManipulatingHandler& owner) : CameraSteeringBehaviour(owner, false)
{
    // Without this isRolling() is false wherever the drag begins.
    enableRollZone(true);
}

bool CameraFlyingBehaviour::processKeyUp(unsigned key)
{
    if (key != Key::Space)
        return CameraSteeringBehaviour::processKeyUp(key);
    Yx::UIDispatcher::run("View3d:ToggleNavigationMode");
    return true;
}

void CameraFlyingBehaviour::processLButtonDown(unsigned flags, Vec2i point)
{
    // Sets the turning rate, which a drag needs if it steers instead of rolling.
    CameraSteeringBehaviour::processLButtonDown(flags, point);
    m_firstClick = point;
    if (isMouseInRollZone(point, isCombined()))
        showRollIndicator();
}

void CameraFlyingBehaviour::processLButtonMove(unsigned flags, Vec2i& point, Vec2i previous)
{
    // A move can arrive without a press having been recorded. The drag then starts here, and
    // setting `previous` to the same point makes its first step zero, so the view does not jump.
    if (m_firstClick == initialFirstClick) {
        processLButtonDown(flags, point);
        previous = point;
    }
    // Sliding goes before rolling: pressing the right button during a roll slides for as long as
    // it is held, unless movement is blocked.
    const bool slide = isRightMouseButtonPressed() && !isNoMove();
    if (!slide && isRolling())
        rollWithDrag(point, previous);
    else
        steerWithDrag(point, previous, slide);
}

void CameraFlyingBehaviour::processLorMButtonUp(unsigned, Vec2i)
{
    // The redraw is needed only if the indicator was on the screen.
    if (hideRollIndicator())
        m_viewer->update(true);
}

bool CameraFlyingBehaviour::process3dMouse(const Yx::Mouse3dMotion& motion)
{
    const auto control = navigation();
    const auto current = camera();
    if (!control || !current)
        return false;
    // Both guards span the whole step, as position, tilt, heading and roll are set one after
    // another. They end in reverse order: the camera is released before rendering is unblocked.
    const BlockRender wholeSteps(m_viewer, false);
    const AllocCamera lock(current);
    const Step3d step(motion, *current);
    // Blocked movement suppresses only the shift; the view can still be turned. Example: a push of
    // 50 along x with factor 1 and a 90 degree view gives 50 * 0.008 * 5 = 2.
    if (!isNoMove())
        control->setCameraPos(control->getCameraPos() + step.shift * Mouse3dSpeed);
    turnBy(step, *current);
    control->setViewAlignedAngle(toRadians(current->getRotViewVal()) + step.roll, false);
    return true;
}

Yx::CursorShape CameraFlyingBehaviour::getCursorShapeDown() const
{
    return isRolling() ? CursorId::CameraRoll : CursorId::CameraFly;
}

Yx::CursorShape CameraFlyingBehaviour::getCursorShapeRLDown() const
{
    // Matches processLButtonMove, where the right button changes nothing while movement is
    // blocked.
    return isNoMove() ? getCursorShapeDown() : CursorId::Run3d;
}

void CameraWalkingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    steerWithDrag(point, previous, isRightMouseButtonPressed());
}

bool CameraWalkingBehaviour::process3dMouse(const Yx::Mouse3dMotion& motion)
{
    const auto control = navigation();
    const auto current = camera();
    if (!control || !current)
        return false;
    const BlockRender wholeSteps(m_viewer, false);
    const AllocCamera lock(current);
    const Step3d step(motion, *current);
    // A zero shift passes through both branches below without effect, so turning still works when
    // movement is blocked.
    const Vec3d<double> shift = isNoMove() ? Vec3d<double>() : step.shift * Mouse3dSpeed;

    // Only a firm pull, stronger than all else, takes the walker off the ground.
    constexpr double deadZone = 25;
    const auto &push = motion.translation, &twist = motion.rotation;
    const double lift = std::abs(push.y);
    const auto isWeaker = [&](double other) { return std::abs(other) < lift; };
    // The comparison is strict, so a push of exactly 25 does not lift. It also keeps the division
    // below from meeting a zero `lift`, because the dead zone is never weaker than zero.
    if (std::ranges::all_of(std::array{deadZone, push.x, push.z, twist.x, twist.y, twist.z}, isWeaker)) {
        // The climb starts from zero at the edge of the dead zone instead of jumping. With push.y
        // = 50 and factor 1, shift.y is 2 and is scaled by 25 / 50 to 1. Sideways and forward
        // shares are dropped during a lift.
        control->setCameraPos(control->getCameraPos() + Vec3d<double>(0, shift.y * (lift - deadZone) / lift, 0));
    } else {
        // The shift is brought into the system of getCamPos() first, and then its z part is
        // dropped, so the walker keeps the same height even when looking up or down.
        const Vec3f offset = current->getMatIn().transformDirection(Vec3f(shift));
        current->setCamPos(current->getCamPos() + Vec3f(offset.x, offset.y, 0));
    }
    turnBy(step, *current);
    return true;
}

// Translating

bool CameraTranslatingBehaviour::processKeysTimer()
{
    const auto control = navigation();
    if (!control || isNoMove())
        return false;
    const bool common = processCommonKeysDown();
    const bool vertical = isForwardKeyDown() || isBackKeyDown(), horizontal = isLeftKeyDown() || isRightKeyDown();
    // Forward wins over back, and left over right, when both are held. The directions are the
    // reverse of those in CameraSteeringBehaviour: left passes `false` here and `true` there.
    if (vertical)
        control->moveVertical(!isForwardKeyDown(), pace());
    if (horizontal)
        control->moveHorizontal(!isLeftKeyDown(), pace());
    return common || vertical || horizontal;
}

bool CameraTranslatingBehaviour::process3dMouse(const Yx::Mouse3dMotion& motion)
{
    const auto control = navigation();
    const auto current = camera();
    // Unlike in the other modes, blocked movement ends it here, because this mode applies no
    // rotation.
    if (!control || !current || isNoMove())
        return false;
    const AllocCamera lock(current);
    const Vec3d<double> shift = Step3d(motion, *current).shift * Mouse3dSpeed;
    // The push along z and all of the twist are ignored, which keeps the camera in its own plane.
    control->setCameraPos(control->getCameraPos() + Vec3d<double>(shift.x, shift.y, 0));
    return true;
}

Yx::CursorShape CameraTranslatingBehaviour::getCursorShapeDown() const
{
    return isNoMove() ? CursorId::NotAllowed : CursorId::CameraTranslate;
}

// Rolling

void CameraRollingBehaviour::turn(float radians) const
{
    if (const auto control = navigation())
        control->turnHorizontal(-radians * defaultTurningRate);
}

bool CameraRollingBehaviour::processKeysTimer()
{
    // Tested in this order, so left beats the other arrows and down counts only when held alone.
    // The letters W, A, S and D have no effect here.
    const int direction = key(Key::Left) ? -1 : key(Key::Right) || key(Key::Up) ? 1 : key(Key::Down) ? -1 : 0;
    // The angle is per timer tick, 0.02 radians or five times that with the accelerator key.
    if (direction != 0)
        turn(direction * (keyAccel() ? 0.1f : 0.02f));
    return direction != 0;
}

void CameraRollingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    if (!m_viewer)
        return;
    // The angle of a pixel as seen from the middle of the view; the roll is the difference between
    // two of them.
    const auto bearing = [center = m_viewer->getViewSize() / 2](Vec2i pixel) {
        return std::atan2(float(pixel.y - center.y), float(pixel.x - center.x));
    };
    // atan2 jumps by a full turn on the left of the centre. Going from 3.1 to -3.1 gives -6.2,
    // which the remainder brings back to about 0.08, the small step that the pointer really made.
    turn(std::remainder(bearing(point) - bearing(previous), 2 * Pi));
}

} // namespace Yx3d
