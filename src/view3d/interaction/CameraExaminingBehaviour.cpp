/*
 * Turns mouse drags, held keys and 3D-mouse motion into orbits and moves of the camera about its
 * rotation centre. After moves and at the end of gestures recenterRotationPoint() is called with
 * an occasion, and acts only when the navigation settings name that occasion. The depth selectors
 * it reads through are made on first need and shared by later re-centrings. A left press or the
 * first 3D-mouse event sets the reference up vector, and the matching release or zero event gives
 * it back.
 */
#include "view3d/interaction/CameraBehaviours.h"

#include "model/AppInterface.h"
#include "model/Command.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;
using Settings = Yx::NavigationSettings;

constexpr float Pi = std::numbers::pi_v<float>;

// The mode has to equal the occasion exactly: with WhileMoving set, the end of a gesture asks in
// vain. A selection of nothing but the root object counts as none.
bool isRecenteringWanted(int occasion)
{
    const auto app = Yx::theApp();
    if (app->navigation().get(Settings::RotationCenterMode) != occasion)
        return false;
    if (!app->navigation().get(Settings::RecenterOnlyWithoutSelection))
        return true;
    const Yx::SelectionList selection = Yx::StateContext::current().getSelection();
    return selection.empty() || (selection.size() == 1 && isA<Yx::RootObject>(selection.front()));
}

/// A 3D mouse moves the camera faster the farther it is from the rotation centre.
double speedAt(double distance)
{
    // The floor keeps the camera moving even at the centre itself, where a power of the distance
    // would be 0.
    if (distance < 0.25)
        return 0.25;
    // Distance 4 gives speed 2 and distance 27 gives 9.
    return distance >= 1 && distance < 10 ? std::sqrt(distance) : std::pow(distance, 2.0 / 3);
}

bool isLevel(float roll)
{
    constexpr float tolerance = 0.5e-5f;
    return std::abs(roll) < tolerance || std::abs(roll - Pi / 2) < tolerance;
}

} // namespace

CameraExaminingBehaviour::CameraExaminingBehaviour(ManipulatingHandler& owner) : BaseCameraBehaviour(owner)
{
    enableRollZone(true);
}

// Defined here because the header only declares DepthBufferSelector, and destroying the selectors
// needs the whole type.
CameraExaminingBehaviour::~CameraExaminingBehaviour() = default;

void CameraExaminingBehaviour::setOglViewer(OglViewer* viewer)
{
    // The selectors belong to reads in the old viewer, so they go before the base class takes the
    // new one.
    if (viewer != m_viewer)
        endDepthReads();
    BaseCameraBehaviour::setOglViewer(viewer);
}

Vec2f CameraExaminingBehaviour::computeTurningAngles(float rate) const
{
    if (!m_viewer || m_viewer->getViewerRole() == Yx::ViewerRole::QuickView)
        return BaseCameraBehaviour::computeTurningAngles(rate);
    // At rate 1 a drag over the whole width makes a full turn and one over the whole height half a
    // turn: in a view 1000 pixels wide, 100 pixels across turn 36 degrees.
    const Vec2f size(m_viewer->getViewSize());
    return Vec2f(2 * Pi / size.x, Pi / size.y) * rate;
}

// The rotation centre

void CameraExaminingBehaviour::recenterRotationPoint(int occasion)
{
    // In pixels, on each axis. In a 1000 by 800 view the middle is (500, 400): a centre shown at
    // (540, 440) stays, one at (560, 400) is replaced. This also spares most orbits a depth read.
    constexpr int tolerance = 48;
    const auto current = camera();
    // A flight has set the centre that it flies to, which is not yet in the middle of the view.
    if (!current || isLockedView() || current->isFlying() || !isRecenteringWanted(occasion))
        return;
    const Vec2i size = m_viewer->getViewSize(), middle = size / 2;
    const Vec3f shownAt = current->fromWorldToClipSpace(current->getRotCenter(), size.x, size.y);
    if (std::abs(shownAt.x - middle.x) <= tolerance && std::abs(shownAt.y - middle.y) <= tolerance)
        return;

    // Where no surface is found, the old centre stays. The depths are read before the camera is
    // locked, so the lock covers just the write.
    if (const auto surface = surfaceAtTheMiddle()) {
        const AllocCamera lock(current);
        current->setRotCenter(*surface);
    }
}

std::optional<Vec3f> CameraExaminingBehaviour::surfaceAtTheMiddle()
{
    constexpr int middleRadius = 2, innerRadius = 1, outerRadius = 0, innerDistance = 12, outerDistance = 48;
    // Kept in use from one re-centring to the next while the camera moves, so that each need not wait for a frame.
    if (!m_depthSelector)
        m_depthSelector = make<DepthBufferSelector>();
    if (!m_scanDepthSelector)
        m_scanDepthSelector = make<DepthBufferSelector>();
    const Vec2i middle = m_viewer->getViewSize() / 2;
    // The first hit ends the search, so the order of the pattern decides which surface wins when
    // several squares show one.
    for (const auto& [center, radius] : DepthBufferSelector::quadraticPattern(
             middle, middleRadius, innerRadius, outerRadius, innerDistance, outerDistance)) {
        // The depths drawn of a sparse scan lie centimetres before its points, and in clear view behind them.
        if (const auto surface =
                surfacePointInViewAt(*m_viewer, center, *m_scanDepthSelector, *m_depthSelector, radius))
            return surface;
    }
    return std::nullopt;
}

void CameraExaminingBehaviour::endDepthReads()
{
    m_depthSelector.reset();
    m_scanDepthSelector.reset();
}

void CameraExaminingBehaviour::showRotationPointWhileNavigating(bool show) const
{
    // In the other display modes this does nothing, so the end of a gesture does not hide a point
    // that is shown for another reason.
    if (m_viewer && Yx::theApp()->navigation().get(Settings::RotationPointDisplay) == Settings::ShownWhileNavigating)
        m_viewer->setDisplayRotationPoint(show, false);
}

bool CameraExaminingBehaviour::isSimpleExamine() const
{
    if (isLockedView())
        return true;
    const auto host = dynamicCast<Yx::Base3dViewer>(hostViewer());
    return !(host && host->isSimpleExamineDisabled()) && Yx::theApp()->navigation().get(Settings::SimpleExamine);
}

void CameraExaminingBehaviour::levelIfSimpleExamine() const
{
    if (const auto control = navigation(); control && isSimpleExamine()) {
        control->setViewAlignedAngle(0, true);
        control->revertUpsideDown();
    }
}

void CameraExaminingBehaviour::endGesture()
{
    endDepthReads();
    showRotationPointWhileNavigating(false);
    recenterRotationPoint(Settings::BetweenGestures);
}

// The mouse

void CameraExaminingBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    const auto current = camera();
    if (!current)
        return;
    if (isCombined())
        recenterRotationPoint(Settings::BetweenGestures);
    showRotationPointWhileNavigating(true);
    current->setReferenceUpVector();
    m_turningRate = computeTurningAngles(1);
    m_firstClick = point;
    // A roll is not levelled first, since levelling sets to 0 the very angle that the drag is
    // about to change.
    if (isRolling())
        showRollIndicator();
    else
        levelIfSimpleExamine();
}

void CameraExaminingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    const auto control = navigation();
    if (!control)
        return;
    if (isCombined())
        recenterRotationPoint(Settings::BetweenGestures);

    // Taken first, because slideWithDrag() gets the point by reference and may change it.
    const Vec2i drag = point - previous;
    if (isRightMouseButtonPressed() && !isNoMove()) {
        slideWithDrag(point, drag, false);
        // Up and down already moves along the view, so only the part across turns, at half the
        // rate: 18 degrees where a plain drag would turn 36.
        control->rotateCenter(0, drag.x * m_turningRate.x / 2);
        recenterRotationPoint(Settings::WhileMoving);
    } else if (isRolling()) {
        rollWithDrag(point, previous);
    } else {
        control->rotateCenter(drag.y * m_turningRate.y, drag.x * m_turningRate.x);
    }
}

void CameraExaminingBehaviour::processLButtonUp(unsigned flags, Vec2i point)
{
    if (const auto current = camera())
        current->releaseReferenceUpVector();
    processLorMButtonUp(flags, point);
}

void CameraExaminingBehaviour::processLorMButtonUp(unsigned, Vec2i)
{
    if (!m_viewer)
        return;
    endGesture();
    hideRollIndicator();
    m_viewer->update(true);
}

void CameraExaminingBehaviour::processMButtonDown(unsigned flags, Vec2i point)
{
    // With Shift the middle button chooses the centre on release, so neither the press nor the
    // move may pan.
    if (flags & Yx::MouseFlag::Shift || isNoMove())
        return;
    showRotationPointWhileNavigating(true);
    panButtonDown(point);
}

void CameraExaminingBehaviour::processMButtonMove(unsigned flags, Vec2i& point, Vec2i previous)
{
    if (flags & Yx::MouseFlag::Shift || isNoMove())
        return;
    panButtonMove(point, previous);
    recenterRotationPoint(Settings::WhileMoving);
}

void CameraExaminingBehaviour::processMButtonUp(unsigned flags, Vec2i point)
{
    // The gesture ends first, because its re-centring could otherwise replace the centre chosen by
    // hand below.
    processLorMButtonUp(flags, point);
    if (!(flags & Yx::MouseFlag::Shift))
        return;
    if (const auto surface = convertPixelCoordTo3DCoord(point))
        m_viewer->setRotationPointManually(*surface);
}

Yx::CursorShape CameraExaminingBehaviour::getCursorShapeDown() const
{
    return isRolling() ? Yx::CursorId::CameraRoll : Yx::CursorId::CameraExamine;
}

// Keys

bool CameraExaminingBehaviour::processKeyUp(unsigned key)
{
    if (key == Key::Space) {
        Yx::UIDispatcher::run("View3d:ToggleNavigationMode");
        return true;
    }
    // I, J, K and L are left out because they orbit the centre, which does not carry it away from
    // the middle.
    constexpr unsigned movementKeys[] = {Key::Up, Key::Down, Key::Left, Key::Right, 'W', 'S', 'A', 'D', 'R', 'F'};
    const bool isPageKey = key == Key::PageUp || key == Key::PageDown;
    if (std::ranges::count(movementKeys, key) > 0 || (isPageKey && !m_alternativeMovement))
        recenterRotationPoint(Settings::BetweenGestures);
    return false;
}

bool CameraExaminingBehaviour::processKeysTimer()
{
    const auto control = navigation();
    if (!control || isNoMove())
        return false;
    levelIfSimpleExamine();

    const bool common = processCommonKeysDown();
    const bool moved = !common && moveWithKeys(*control);
    const auto orbit = common ? std::nullopt : orbitOfKeys();
    if (orbit)
        control->rotateCenter(orbit->y, orbit->x);
    // Rising and sinking are asked for separately, since moveWithKeys() does not report them. An
    // orbit alone needs no new centre.
    if (moved || isRiseKeyDown() || isSinkKeyDown())
        recenterRotationPoint(Settings::WhileMoving);
    return common || moved || orbit;
}

bool CameraExaminingBehaviour::moveWithKeys(NavigationCtrl& control) const
{
    if (m_alternativeMovement)
        return false;
    const bool forward = isForwardKeyDown(), back = isBackKeyDown(), left = isLeftKeyDown(), right = isRightKeyDown();
    if (forward != back)
        control.run(forward, pace(), false);
    if (left != right)
        control.moveHorizontal(left, pace());
    // True even when opposite keys cancel out, so the keys still count as used.
    return forward || back || left || right;
}

/// Across and down; empty when no key asks for one.
std::optional<Vec2f> CameraExaminingBehaviour::orbitOfKeys() const
{
    // Radians per tick: 0.04 is about 2.3 degrees. The letters override the arrows axis by axis:
    // with alternative movement, Right and L held together turn by 0.04, not 0.1.
    const float fine = keyAccel() ? 0.2f : 0.04f, coarse = keyAccel() ? 0.5f : 0.1f;
    Vec2f orbit;
    if (m_alternativeMovement) {
        orbit.x = isRightKeyDown() ? coarse : isLeftKeyDown() ? -coarse : 0;
        orbit.y = isBackKeyDown() ? coarse : isForwardKeyDown() ? -coarse : 0;
    }
    orbit.x = key('L') ? fine : key('J') ? -fine : orbit.x;
    orbit.y = key('K') ? -fine : key('I') ? fine : orbit.y;
    return orbit != Vec2f() ? std::optional(orbit) : std::nullopt;
}

// The 3D mouse

bool CameraExaminingBehaviour::process3dMouse(const Yx::Mouse3dMotion& motion)
{
    const auto control = navigation();
    const auto current = camera();
    if (!control || !current)
        return false;
    // Only the first event of a motion sets the up vector, so that process3dMouseZero() has one to
    // release.
    if (!std::exchange(m_motion3dActive, true))
        current->setReferenceUpVector();

    using Yx::Mouse3dSettings;
    const bool inverted = Yx::theApp()->mouse3d().get(isLockedView() ? Mouse3dSettings::InvertAxesInLockedViews
                                                                     : Mouse3dSettings::InvertAxes);
    // Here the hand holds the scene, not the camera.
    const double sign = inverted ? 1 : -1;
    // The factor keeps its sign: the zoom multiplies it by the translation, and turning both round
    // would cancel out.
    apply3dMouse({motion.translation * sign, motion.rotation * sign, motion.factor}, *current, *control);

    showRotationPointWhileNavigating(true);
    if (motion.translation != Vec3d<double>())
        recenterRotationPoint(Settings::WhileMoving);
    return true;
}

void CameraExaminingBehaviour::apply3dMouse(const Yx::Mouse3dMotion& motion, Camera& camera,
                                            NavigationCtrl& control) const
{
    // Both are read up front, so whatever the calls on simple examining further down change counts
    // from the next event on.
    const bool locked = isLockedView(), keepLevel = isSimpleExamine();
    const BlockRender wholeSteps(m_viewer, false);
    const AllocCamera lock(&camera);
    // Built before the camera moves, so the shift follows the axes it had when the event came.
    const Step3d step(motion, camera);
    const float rate = locked ? 0.75f : 1;

    // A locked view is not shifted; its translation along y becomes a zoom at the end.
    if (!locked && !isNoMove()) {
        const double speed = speedAt((camera.getRotCenter() - camera.getCamPos()).length());
        control.setCameraPos(control.getCameraPos() + step.shift * speed);
    }
    control.rotateCenter(step.tilt * rate, step.heading * rate);

    const float roll = toRadians(camera.getRotViewVal()) + step.roll * rate;
    if (isLevel(roll))
        control.cancelDisablingOfSimpleExamineMode();
    else
        control.disableSimpleExamineModeIfNotLeveled();

    constexpr double zoomGain = 0.004;
    if (locked)
        control.zoomIn(float(motion.translation.y * motion.factor * zoomGain), true);
    else
        control.setViewAlignedAngle(keepLevel ? 0 : roll, false);
}

bool CameraExaminingBehaviour::process3dMouseZero()
{
    // A zero event with no motion before it ends no gesture and is reported as unhandled.
    if (!std::exchange(m_motion3dActive, false))
        return false;
    if (const auto current = camera())
        current->releaseReferenceUpVector();
    endGesture();
    return true;
}

} // namespace Yx3d
