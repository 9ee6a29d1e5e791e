/*
 * Keeps a camera's pose as a position and three angles and turns it into the view matrix. The pose
 * setters go through changePose, which marks the matrix stale; the next getMatOut rebuilds it and
 * tells the observers of CameraTransform, unless the thread still holds a camera lock. Directions,
 * inverses and orbits are derived from that matrix. m_lock covers short reads and writes,
 * m_changeLock a change in several steps, and the release of an AllocCamera sends the announcement
 * that was put off meanwhile.
 */
#include "view3d/camera/Camera.h"

#include "model/AllocMain.h"

namespace Yx3d {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

/// How many camera locks the calling thread holds.
thread_local int heldCameraLocks = 0;

Mat4f aboutX(float degrees)
{
    return Mat4f::rotation({1, 0, 0}, float(toRadians<double>(degrees)));
}

Mat4f aboutZ(float degrees)
{
    return Mat4f::rotation({0, 0, 1}, float(toRadians<double>(degrees)));
}

/// The angle from +y to a direction, positive towards +x.
float bearing(const Vec3f& direction)
{
    // Adding zero turns -0 into 0, so that -y lies at 180 degrees and never at -180.
    return std::atan2(direction.x + 0.0f, direction.y);
}

Mat4f withoutTranslation(Mat4f matrix)
{
    matrix.setTranslation({});
    return matrix;
}

// Holds only for a rotation with a translation, so a view matrix given to setCameraTransform must
// be free of scale too.
Mat4f rigidInverse(Mat4f matrix)
{
    matrix.invertRigid();
    return matrix;
}

} // namespace

// Points are row vectors, so the leftmost factor acts first: the eye moves to the origin, then
// come heading, tilt and roll. With rotX = -90 alone, world +y turns to the camera's -z and world
// +z to its +y.
Mat4f Camera::Pose::viewMatrix() const
{
    return Mat4f::translation(-position) * aboutZ(rotZ) * aboutX(rotX) * aboutZ(rotView);
}

void Camera::Pose::look(const Vec3f& direction, const Vec3f& up)
{
    const auto degrees = [](float radians) { return float(toDegrees<double>(radians)); };
    const Vec3f ahead = direction.normalized();
    const Vec3f screenUp = (up - ahead * up.dot(ahead)).normalized();

    if (ahead.x == 0 && ahead.y == 0) {
        // Straight down or up there is no heading, so the up vector gives it.
        const float halfTurn = ahead.z > 0 ? Pi : 0;
        // Looking straight up with +y as the up vector gives rotX = 180 and rotZ = 0 + 180: the
        // heading turns +y to -y, and the tilt turns it back to the top of the screen.
        rotX = degrees(halfTurn);
        rotZ = degrees(bearing(screenUp) + halfTurn);
        rotView = 0;
        return;
    }
    const float heading = bearing(ahead);
    rotX = -degrees(std::atan2(std::hypot(ahead.x, ahead.y), -ahead.z));
    // Keeps the heading between 0 and 360 degrees: a look along -x has the bearing -90, stored as
    // 270.
    rotZ = degrees(heading < 0 ? heading + 2 * Pi : heading);
    // The roll is the angle still left between +y and the wanted up vector after heading and tilt
    // have been applied.
    rotView = degrees(bearing((aboutZ(rotZ) * aboutX(rotX)).transformDirection(screenUp)));
}

void Camera::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    const auto* original = dynamicCast<Camera>(source);
    if (!original)
        return;

    Lens copied = original->lens();
    // The extent is an angle for one class and a width for another, so between classes the camera
    // keeps its own.
    if (original->getClassType() != getClassType())
        copied.extent = lens().extent;
    changeLens([&](Lens& own) { own = copied; });
    // The capture reads the other pose before changePose takes this camera's lock, so the two
    // locks are not held together.
    changePose([copiedPose = original->pose()](Pose& own) { own = copiedPose; });
    setRotCenter(original->getRotCenter());
}

SmartPtr<Yx::AttrContainer> Camera::duplicate(CreateType type) const
{
    const auto copy = Base::duplicate(type);
    copy->stopObserving();
    return copy;
}

// Angles are compared as stored, so headings of 0 and 360 count as different.
bool Camera::showsTheSameAs(const Camera& other) const
{
    const Pose mine = pose(), theirs = other.pose();
    return isOrthographic() == other.isOrthographic() && lens().extent == other.lens().extent &&
           mine.position == theirs.position && mine.rotX == theirs.rotX && mine.rotZ == theirs.rotZ &&
           mine.rotView == theirs.rotView;
}

// One locked copy, so its fields belong together; two calls of the single getters may straddle a
// change.
Camera::Pose Camera::pose() const
{
    std::scoped_lock lock(m_lock);
    return m_pose;
}

Vec3f Camera::getCamPos() const
{
    return pose().position;
}

void Camera::setCamPos(const Vec3f& position)
{
    changePose([&](Pose& pose) { pose.position = position; });
}

float Camera::getRotXVal() const
{
    return pose().rotX;
}

void Camera::setRotXVal(float degrees)
{
    changePose([&](Pose& pose) { pose.rotX = degrees; });
}

float Camera::getRotZVal() const
{
    return pose().rotZ;
}

void Camera::setRotZVal(float degrees)
{
    changePose([&](Pose& pose) { pose.rotZ = degrees; });
}

float Camera::getRotViewVal() const
{
    return pose().rotView;
}

void Camera::setRotViewVal(float degrees)
{
    changePose([&](Pose& pose) { pose.rotView = degrees; });
}

void Camera::setCamDir(const Vec3f& direction, const Vec3f& up)
{
    changePose([&](Pose& pose) { pose.look(direction, up); });
}

Vec3f Camera::extractCamDir()
{
    return -getMatIn().getRow(2);
}

Vec3f Camera::extractCamUpDir()
{
    return getMatIn().getRow(1);
}

Vec3f Camera::getRotCenter() const
{
    std::scoped_lock lock(m_lock);
    return m_rotCenter;
}

void Camera::setRotCenter(const Vec3f& center)
{
    std::scoped_lock lock(m_lock);
    m_rotCenter = center;
}

void Camera::setReferenceUpVector()
{
    // Read before locking, since getMatIn takes m_lock itself. A zero m_referenceUp means that
    // none is set.
    const Vec3f up = extractCamUpDir();
    std::scoped_lock lock(m_lock);
    m_referenceUp = up;
}

void Camera::releaseReferenceUpVector()
{
    std::scoped_lock lock(m_lock);
    m_referenceUp = {};
}

Result Camera::rotateCenter(float angleX, float angleZ, bool aroundWorldZ)
{
    const Mat4f toWorld = getMatIn();
    const Vec3f right = toWorld.getRow(0), up = toWorld.getRow(1), ahead = -toWorld.getRow(2);
    std::unique_lock lock(m_lock);
    const Vec3f center = m_rotCenter;
    const Vec3f vertical = aroundWorldZ ? WorldUp : m_referenceUp != Vec3f() ? m_referenceUp : up;
    lock.unlock();

    // Turns about the screen's right axis first, then about the vertical; both angles are in
    // degrees.
    const Mat4f orbit = Mat4f::rotation(right, toRadians(angleX)) * Mat4f::rotation(vertical, toRadians(angleZ));
    const Vec3f newUp = orbit.transformDirection(up);
    // From a level view newUp.z is the cosine of angleX: 80 degrees leaves 0.17 and passes, 100
    // gives -0.17 and is refused before anything changes. A positive z also means that the view is
    // not vertical, so WorldUp can serve as the up vector below, which takes out any roll.
    if (aroundWorldZ && !(newUp.z > 0))
        return Result::WouldFlipCamera;

    changePose([&](Pose& pose) {
        pose.look(orbit.transformDirection(ahead), aroundWorldZ ? WorldUp : newUp);
        pose.position = center + orbit.transformDirection(pose.position - center);
    });
    return Result::Ok;
}

Mat4f Camera::getMatOut()
{
    std::unique_lock lock(m_lock);
    if (m_viewStale.exchange(false)) {
        m_matOut = m_pose.viewMatrix();
        m_announcementDue = true;
    }
    const Mat4f viewMatrix = m_matOut;
    lock.unlock();

    // The model lock comes before any camera's, so a locked change is announced when it ends.
    if (m_announcementDue && heldCameraLocks == 0)
        announceView();
    return viewMatrix;
}

void Camera::announceView()
{
    const Yx::AllocMain modelLock;
    // Several threads may arrive for one change; the first to clear the flag announces it. The
    // matrix is read only afterwards, so a later rebuild raises the flag again.
    if (!m_announcementDue.exchange(false))
        return;
    std::unique_lock lock(m_lock);
    const Mat4f viewMatrix = m_matOut;
    lock.unlock();
    attr(CameraTransform).setValueDirect(viewMatrix, {.who = this});
}

Mat4f Camera::getMatIn()
{
    return rigidInverse(getMatOut());
}

Mat4f Camera::getRotOut()
{
    return withoutTranslation(getMatOut());
}

Mat4f Camera::getRotIn()
{
    return withoutTranslation(getMatIn());
}

void Camera::setCameraTransform(const Mat4f& viewMatrix, Yx::Observer* who)
{
    {
        std::scoped_lock change(m_changeLock);
        std::scoped_lock lock(m_lock);
        m_matOut = viewMatrix;
        m_dirty = true;
    }
    if (heldCameraLocks > 0)
        m_announcementDue = true;
    else
        set(CameraTransform, viewMatrix, {.who = who});
}

// This is world to camera, and getDTrafoOut its inverse. A stale matrix is worked out without
// storing it or clearing the flag, so the next getMatOut still announces the change.
std::optional<Mat4d<double>> Camera::getDTrafoIn() const
{
    std::scoped_lock lock(m_lock);
    return Mat4d<double>(m_viewStale ? m_pose.viewMatrix() : m_matOut);
}

std::optional<Mat4d<double>> Camera::getDTrafoOut() const
{
    auto toWorld = getDTrafoIn();
    toWorld->invertRigid();
    return toWorld;
}

void Camera::markViewChanged()
{
    changePose([](Pose&) {});
}

bool Camera::isDirty() const
{
    return m_dirty;
}

bool Camera::isMatOutDirty() const
{
    return m_viewStale;
}

bool Camera::isMatProjectionDirty() const
{
    return m_projectionChanged;
}

AllocCamera::AllocCamera(Camera* camera) : m_camera(camera)
{
    if (m_camera) {
        m_camera->m_changeLock.lock();
        ++heldCameraLocks;
    }
}

AllocCamera::~AllocCamera()
{
    if (m_camera) {
        // With the count still raised, getMatOut would put the announcement off again; with
        // m_changeLock still held, the model lock would be taken after a camera's.
        --heldCameraLocks;
        m_camera->m_changeLock.unlock();
        m_camera->getMatOut();
    }
}

// The probe lets go at once: true means that no other thread held the camera at that moment, which
// includes nobody holding it.
bool AllocCamera::isOnlyAllocedThread(Camera* camera)
{
    return camera && std::unique_lock(camera->m_changeLock, std::try_to_lock).owns_lock();
}

} // namespace Yx3d
