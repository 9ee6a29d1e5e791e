/*
 * Carries out navigation commands on the camera of the current scene root: moves, turns, zoom,
 * alignment and a history of resting cameras. Most commands pass a small function to changeCamera,
 * which finds the camera, locks it and answers Failed if there is none. Moves are measured along
 * the camera's axes and turns in degrees, though many callers pass radians. Step length, speed
 * factor and examine mode are copies of the application's settings, read again when one of them
 * changes. The scene root and the history share m_mutex, under which no camera is made or dropped.
 */
#include "view3d/camera/NavigationCtrl.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AppInterface.h"
#include "points/scan/PtSetObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/camera/CameraView.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {
namespace {

using Settings = Yx::NavigationSettings;

constexpr float DegreesPerUnit = 10;
// Values of the camera's tilt, which grows from straight up through the horizon to straight down.
constexpr float Horizon = -90, StraightUp = -180, StraightDown = 0;

float degrees(float radians)
{
    return float(toDegrees<double>(radians));
}

/// Into [0, 360).
float wrap(float degrees)
{
    // The remainder keeps the sign of its input, so -30 stays -30 and becomes 330 below, while 370
    // becomes 10.
    const float rest = std::fmod(degrees, 360.0f);
    return rest < 0 ? rest + 360 : rest;
}

/// The setters leave an unchanged angle alone, so that nobody is told of a change.
void setHeading(Camera& camera, float heading)
{
    if (wrap(heading) != camera.getRotZVal())
        camera.setRotZVal(wrap(heading));
}

void setTilt(Camera& camera, float tilt, bool clamp)
{
    // StraightUp is the lower bound, as -180 is the smaller number. Unlike the heading, the tilt
    // is not wrapped.
    if (clamp)
        tilt = std::clamp(tilt, StraightUp, StraightDown);
    if (tilt != camera.getRotXVal())
        camera.setRotXVal(tilt);
}

} // namespace

NavigationCtrl::NavigationCtrl()
{
    const auto app = Yx::theApp();
    for (const Yx::Token token : {Settings::WalkStep.token, Settings::SpeedFactor.token, Settings::SimpleExamine.token})
        app->navigation().getAttr(token)->addObserver(this, Yx::Priority::Early);
    // Read after subscribing, so that a change made in between is not missed.
    readSettings();
}

NavigationCtrl::~NavigationCtrl() = default;

void NavigationCtrl::readSettings()
{
    const auto app = Yx::theApp();
    m_walkStep = app->navigation().get(Settings::WalkStep);
    m_speedFactor = app->navigation().get(Settings::SpeedFactor);
    m_simpleExamine = app->navigation().get(Settings::SimpleExamine);
}

Yx::ExecReturn NavigationCtrl::changedNotify(const Yx::Notification&)
{
    // Reads all three again without asking which one changed.
    readSettings();
    return Yx::ExecReturn::Done;
}

SmartPtr<_3Root> NavigationCtrl::getSceneRoot() const
{
    std::scoped_lock lock(m_mutex);
    return m_root;
}

void NavigationCtrl::setSceneRoot(_3Root* root)
{
    // Declared before the lock and so destroyed after it: if this was the last reference, the old
    // root goes away outside the mutex.
    SmartPtr<_3Root> previous = root;
    std::scoped_lock lock(m_mutex);
    std::swap(m_root, previous);
}

SmartPtr<Camera> NavigationCtrl::camera() const
{
    const auto root = getSceneRoot();
    return root ? root->getCamera() : nullptr;
}

SmartPtr<CameraView> NavigationCtrl::viewer() const
{
    const auto root = getSceneRoot();
    return root ? root->getCameraView() : nullptr;
}

SmartPtr<Yx::Base3dViewer> NavigationCtrl::hostViewer() const
{
    return dynamicCast<Yx::Base3dViewer>(Yx::BaseViewer::getViewer(viewer()));
}

template <class Change>
Result NavigationCtrl::changeCamera(Change change)
{
    const auto current = camera();
    if (!current)
        return Result::Failed;
    // Held while change runs, so reading the old pose and writing the new one count as one step.
    // The camera pointer is declared earlier and outlives the lock.
    const AllocCamera lock(current);
    change(*current);
    return Result::Ok;
}

// Moves

/// `offsetOf` gets the matrix from camera to world, whose rows are right, up and back.
template <class Offset>
Result NavigationCtrl::moveBy(Offset offsetOf)
{
    return changeCamera([&](Camera& camera) { camera.setCamPos(camera.getCamPos() + offsetOf(camera.getMatIn())); });
}

float NavigationCtrl::step(bool positive, Pace pace) const
{
    // The speed factor multiplies the step in full here, but by 1 + factor / 3 in advance: a
    // factor of 6 makes these moves 6 times as long and walking 3 times.
    const double length = pace == Pace::Accelerated ? m_speedFactor * BaseStep : BaseStep;
    return float(positive ? length : -length);
}

Result NavigationCtrl::moveHorizontal(bool left, Pace pace)
{
    // Row 0 points right, so a move to the left needs the negative step.
    return moveBy([&](const Mat4f& axes) { return axes.getRow(0) * step(!left, pace); });
}

Result NavigationCtrl::moveVertical(bool up, Pace pace)
{
    return moveBy([&](const Mat4f& axes) { return axes.getRow(1).normalized() * step(up, pace); });
}

// Moves along the up axis flattened onto the ground plane and brought back to unit length, so a
// tilted camera still covers the full step at constant height.
Result NavigationCtrl::moveVerticalKeepZ(bool up, Pace pace)
{
    return moveBy(
        [&](const Mat4f& axes) { return Vec3f(axes.at(1, 0), axes.at(1, 1), 0).normalized() * step(up, pace); });
}

Result NavigationCtrl::moveZ(bool up, Pace pace)
{
    return moveBy([&](const Mat4f&) { return Camera::WorldUp * step(up, pace); });
}

Result NavigationCtrl::advance(double walkSteps, Pace pace, bool keepHeight)
{
    const double distance = walkSteps * m_walkStep * (pace == Pace::Accelerated ? 1 + m_speedFactor / 3 : 1);
    return moveBy([&](const Mat4f& axes) {
        // Row 2 points back, so the distance is negated to go forward. Keeping the height drops z
        // without making up for it: looking 60 degrees down, a step covers half its length.
        const Vec3f offset = axes.getRow(2) * float(-distance);
        return Vec3f(offset.x, offset.y, keepHeight ? 0 : offset.z);
    });
}

Result NavigationCtrl::run(bool forward, Pace pace, bool keepHeight)
{
    return advance(forward ? 1 : -1, pace, keepHeight);
}

Result NavigationCtrl::slide(bool forward, Pace pace, unsigned steps, bool keepHeight)
{
    constexpr double walkStepsPerPixel = 0.3;
    // Ten pixels make 3 walk steps. The sign sits on the constant, because steps is unsigned.
    return advance((forward ? walkStepsPerPixel : -walkStepsPerPixel) * steps, pace, keepHeight);
}

// Not plain world coordinates: the position is expressed along the camera's own axes, and
// setCameraPos turns it back. If the camera's right axis is world y, the position (0, 5, 0) reads
// 5 in x. Without a camera the answer is zero.
Vec3d<double> NavigationCtrl::getCameraPos() const
{
    const auto current = camera();
    return Vec3d<double>(current ? current->getMatOut().transformDirection(current->getCamPos()) : Vec3f());
}

Result NavigationCtrl::setCameraPos(const Vec3d<double>& position)
{
    return changeCamera(
        [&](Camera& camera) { camera.setCamPos(camera.getMatIn().transformDirection(Vec3f(position))); });
}

float NavigationCtrl::getCameraWidth(float distance) const
{
    const auto current = camera();
    return current ? current->getWidth(distance) : 0;
}

// Turns

Result NavigationCtrl::turnHorizontal(float units)
{
    // One unit is 10 degrees, so 2 units from a heading of 350 end at 10.
    return changeCamera([&](Camera& camera) { setHeading(camera, camera.getRotZVal() + units * DegreesPerUnit); });
}

Result NavigationCtrl::turnVertical(float units, bool clamp)
{
    return changeCamera([&](Camera& camera) { setTilt(camera, camera.getRotXVal() + units * DegreesPerUnit, clamp); });
}

Result NavigationCtrl::setHorizontalAngle(float radians)
{
    return changeCamera([&](Camera& camera) { setHeading(camera, degrees(radians)); });
}

Result NavigationCtrl::setVerticalAngle(float radians, bool clamp)
{
    return changeCamera([&](Camera& camera) { setTilt(camera, degrees(radians), clamp); });
}

double NavigationCtrl::getAngleX() const
{
    const auto current = camera();
    return current ? toRadians<double>(current->getRotZVal()) : 0;
}

double NavigationCtrl::getAngleY() const
{
    const auto current = camera();
    // Measured from the horizon: a tilt of -90 gives 0 and straight down gives a quarter turn.
    // setVerticalAngle takes the tilt itself, without this shift.
    return current ? toRadians<double>(current->getRotXVal() - Horizon) : 0;
}

Result NavigationCtrl::roll(float degrees)
{
    const float angle = wrap(degrees);
    const Result result = changeCamera([&](Camera& camera) {
        if (angle != camera.getRotViewVal())
            camera.setRotViewVal(angle);
    });
    constexpr float level = 0.5e-5f;
    // A roll back to level allows simple examining again, and any other may switch it off for a
    // model that is not leveled.
    if (angle < level || angle >= 360 - level)
        cancelDisablingOfSimpleExamineMode();
    else
        disableSimpleExamineModeIfNotLeveled();
    return result;
}

Result NavigationCtrl::setViewAlignedAngle(float radians, bool animate)
{
    const auto current = camera();
    if (!current)
        return Result::Failed;
    const float from = current->getRotViewVal(), to = wrap(degrees(radians));
    if (from == to)
        return Result::Ok;

    constexpr float shortestDuration = 0.1f, secondsPerTurn = 1;
    // The shorter way from the old roll to level, which makes the time fit the turn: from 350 to 0
    // counts as 10 degrees and takes about 0.13 instead of 1.07.
    const float fromLevel = std::abs(from) > 180 ? 360 - std::abs(from) : std::abs(from);
    // Must stay alive while roll changes the angle. Differences of up to one degree are made
    // without a view and so without a flight.
    CameraAnimation flight(animate && std::abs(from - to) > 1 ? viewer() : nullptr, false);
    flight.setDuration(shortestDuration + secondsPerTurn * std::abs(fromLevel - to) / 360);
    return roll(to);
}

Result NavigationCtrl::turnViewAligned(float radians)
{
    const auto current = camera();
    return current ? roll(current->getRotViewVal() + degrees(radians)) : Result::Failed;
}

Result NavigationCtrl::turnViewAligned(Vec2i point, Vec2i previous, Vec2i center)
{
    const Vec2f to(point - center), from(previous - center);
    // At the centre itself a point has no direction, so the roll stays as it is. Otherwise the
    // angle between the two directions is negated: from (10, 0) to (0, 10) turns by -90 degrees.
    const bool atCenter = point == center || previous == center;
    return turnViewAligned(atCenter ? 0 : -std::atan2(from.x * to.y - from.y * to.x, from.dot(to)));
}

Result NavigationCtrl::rotateCenter(float angleX, float angleZ)
{
    if (const auto active = Yx::BaseViewer::getActiveViewer(); active && active->isQuickView())
        m_simpleExamine = true;
    const bool aroundWorldZ = m_simpleExamine && !isSimpleExamineDisabled();

    // Kept outside the lambda, because changeCamera reports merely that a camera was there. It
    // stays Failed without one.
    Result result = Result::Failed;
    changeCamera([&](Camera& camera) {
        const bool centerAhead = (camera.getRotCenter() - camera.getCamPos()).dot(camera.extractCamDir()) > 0;
        // With the centre behind the camera, both angles turn the other way.
        const float sign = centerAhead ? -1 : 1;
        result = camera.rotateCenter(sign * degrees(angleX), sign * degrees(angleZ), aroundWorldZ);
    });
    return result;
}

// A positive factor widens the view: 0.25 turns a width of 2 into 2.5, and -0.25 turns it into
// 1.5.
Result NavigationCtrl::zoomIn(float factor, bool clamp)
{
    // Widths at distance 1. Those of the perspective are fields of view of about 0.5 and 160 degrees.
    constexpr std::pair orthographic(0.01f, 100000.0f), perspective(0.00873f, 11.344f);
    return changeCamera([&](Camera& camera) {
        const auto [narrowest, widest] = isA<OrthoCamera>(&camera) ? orthographic : perspective;
        const float width = (1 + factor) * camera.getWidth(1);
        camera.setWidth(clamp ? std::clamp(width, narrowest, widest) : width, 1);
    });
}

Result NavigationCtrl::revertUpsideDown()
{
    const auto current = camera();
    if (!current)
        return Result::Failed;
    if (m_simpleExamine && !isSimpleExamineDisabled() && current->extractCamUpDir().z < 0) {
        CameraAnimation flight(viewer(), false);
        flight.setDuration(1);
        // The direction stays the same; the righting relies on setCamDir choosing the up axis
        // anew.
        changeCamera([](Camera& camera) { camera.setCamDir(camera.extractCamDir()); });
    }
    return Result::Ok;
}

void NavigationCtrl::prepareWalkMode()
{
    const Result result = changeCamera([](Camera& camera) {
        // Tilts between straight up and straight down wrap to 180 and more, and stay. Straight
        // down itself (0) and overturned tilts such as 30 or -200, which wraps to 160, go to the
        // horizon.
        if (wrap(camera.getRotXVal()) < wrap(StraightUp))
            camera.setRotXVal(Horizon);
    });
    setViewAlignedAngle(0, true);
    if (const auto view = viewer(); view && result == Result::Ok)
        view->update(true);
}

bool NavigationCtrl::isSimpleExamineDisabled() const
{
    const auto host = hostViewer();
    return host && host->isSimpleExamineDisabled();
}

void NavigationCtrl::cancelDisablingOfSimpleExamineMode() const
{
    if (const auto host = hostViewer())
        host->setSimpleExamineDisabled(false);
}

void NavigationCtrl::disableSimpleExamineModeIfNotLeveled() const
{
    const auto host = hostViewer();
    const auto shown = host ? dynamicCast<Yx::Transform>(host->getViewObject()) : nullptr;
    // A scan that is not leveled leaves the mode alone unless isSFMScan() holds, whereas any other
    // transform that is not leveled switches it off.
    const auto scan = dynamicCast<Yx::PtSetObject>(shown);
    if (shown && !shown->isLeveled() && (!scan || scan->isSFMScan()))
        host->setSimpleExamineDisabled(true);
}

// Alignment

Result NavigationCtrl::alignCamToTriangle(const Vec3f& a, const Vec3f& b, const Vec3f& c)
{
    Vec3f normal = (b - a).cross(c - a).normalized();
    // The centroid; for three points on a line, their mean.
    return alignCamToTriangle(normal, (a + b + c) / 3);
}

// Expects a normal of unit length, as it is scaled by the camera's distance below. The normal may
// come back reversed, since it is made to point away from the camera.
Result NavigationCtrl::alignCamToTriangle(Vec3f& normal, const Vec3f& center)
{
    if (!camera())
        return Result::Failed;
    const CameraAnimation flight(viewer(), true);
    return changeCamera([&](Camera& camera) {
        const Vec3f toCamera = camera.getCamPos() - center;
        // The camera stays on its side of the triangle, whatever the order of the corners. From
        // (0, 0, 5) with centre 0 and normal (0, 0, 1), the normal becomes (0, 0, -1) and the
        // camera stays at (0, 0, 5), looking down.
        if (toCamera.normalized().angle(normal) < std::numbers::pi_v<float> / 2)
            normal = -normal;
        camera.setRotCenter(center);
        camera.setCamPos(center - normal * toCamera.length());
        camera.setCamDir(normal);
    });
}

ClosestPoints closestPointBetweenLines(const Vec3f& p0, const Vec3f& d0, const Vec3f& p1, const Vec3f& d1)
{
    return Yx::closestApproach(p0, d0, p1, d1);
}

// The history

bool NavigationCtrl::rememberCamera(const Draw3dInfo& info, CameraView& view)
{
    // A frame whose getIdleDraw() is 0 is left out before the camera is even looked at.
    return info.getIdleDraw() != 0 && rememberRestingCamera(view);
}

bool NavigationCtrl::rememberRestingCamera(CameraView& view)
{
    const SmartPtr<_3Root> root = view.getSceneRoot();
    const SmartPtr<Camera> resting = root ? root->getCamera() : nullptr;
    if (!resting)
        return false;
    {
        // A turn on the spot, or a switch to the other projection, is a camera to come back to as much as a move.
        std::scoped_lock lock(m_mutex);
        if (!m_history.empty() && m_history.back()->showsTheSameAs(*resting))
            return false;
    }
    // Making and dropping cameras takes the model lock, so neither happens under the mutex.
    SmartPtr<Camera> dropped, copy = duplicateOf(*resting);
    std::scoped_lock lock(m_mutex);
    m_history.push_back(std::move(copy));
    // Beyond the limit the oldest camera goes. It moves into dropped, which is declared before the
    // lock and so lets go of it after the mutex is free.
    if (m_history.size() > MaxStoredCamPositions) {
        dropped = std::move(m_history.front());
        m_history.pop_front();
    }
    return true;
}

void NavigationCtrl::activatePreviousCam()
{
    const auto host = Yx::BaseViewer::getActiveLeadViewer();
    const auto view = host ? dynamicCast<CameraView>(host->getViewer3d()) : nullptr;
    const SmartPtr<_3Root> root = view ? view->getSceneRoot() : nullptr;
    SmartPtr<Camera> dropped, previous;
    {
        std::scoped_lock lock(m_mutex);
        // The last entry is the camera at rest now, so going back takes at least two.
        if (!root || m_history.size() < 2)
            return;
        dropped = std::move(m_history.back());
        m_history.pop_back();
        // The entry stays in the history, so that resting there is recognised as the same camera
        // and not stored twice. From A, B, C this drops C, shows B and leaves A, B.
        previous = m_history.back();
    }
    const CameraAnimation flight(view, true);
    root->activateViewPoint(previous, Yx::ViewerRole::Main, false);
}

void NavigationCtrl::clearCamHistory()
{
    // Takes over the cameras and, being declared before the lock, destroys them after the mutex is
    // released.
    decltype(m_history) dropped;
    std::scoped_lock lock(m_mutex);
    std::swap(m_history, dropped);
}

size_t NavigationCtrl::getNumberOfStoredCamPositions() const
{
    std::scoped_lock lock(m_mutex);
    return m_history.size();
}

} // namespace Yx3d
