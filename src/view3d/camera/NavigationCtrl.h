#pragma once

#include "base/Result.h"
#include "base/Vec.h"
#include "geometry/LineApproach.h"
#include "model/Observer.h"
#include "view3d/Yx3d.h"

#include <deque>
#include <mutex>

namespace Yx {
class Base3dViewer;
}

namespace Yx3d {

class _3Root;
class Camera;
class CameraView;
class Draw3dInfo;

/// Moves are faster while the user holds Shift.
enum class Pace { Plain, Accelerated };

/// Turns navigation requests into changes of a view's current camera, and remembers where that has rested.
/// An operation fails, and changes nothing, when there is no camera. UI thread, except for `rememberCamera`.
class NavigationCtrl : public Yx::Observer {
    KW_CLASS(NavigationCtrl, Yx::Observer)
public:
    NavigationCtrl();
    ~NavigationCtrl() override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    SmartPtr<_3Root> getSceneRoot() const;
    void setSceneRoot(_3Root* root);

    // Moves

    Result moveHorizontal(bool left, Pace pace);
    /// Along the screen's up direction, or along its horizontal part.
    Result moveVertical(bool up, Pace pace);
    Result moveVerticalKeepZ(bool up, Pace pace);
    /// Along the world's z axis.
    Result moveZ(bool up, Pace pace);
    /// One walk step along the viewing direction.
    Result run(bool forward, Pace pace, bool keepHeight);
    /// The same for a drag of `steps` pixels.
    Result slide(bool forward, Pace pace, unsigned steps, bool keepHeight);

    /// The position along the camera's own axes, so that adding to it moves right, up and back.
    Vec3d<double> getCameraPos() const;
    Result setCameraPos(const Vec3d<double>& position);
    float getCameraWidth(float distance) const;

    /// Kept for the host; the moves always take the base step, which a negative value restores.
    double getMoveHorStep() const { return m_moveHorStep; }
    double getMoveVerStep() const { return m_moveVerStep; }
    double getMoveZStep() const { return m_moveZStep; }
    void setMoveHorStep(double step) { m_moveHorStep = step < 0 ? BaseStep : step; }
    void setMoveVerStep(double step) { m_moveVerStep = step < 0 ? BaseStep : step; }
    void setMoveZStep(double step) { m_moveZStep = step < 0 ? BaseStep : step; }

    // Turns. A unit is ten degrees; other angles are in radians. `clamp` keeps the camera from tipping over.

    Result turnHorizontal(float units);
    Result turnVertical(float units, bool clamp);
    Result setHorizontalAngle(float radians);
    Result setVerticalAngle(float radians, bool clamp);
    /// The heading, and the angle below the horizon.
    double getAngleX() const;
    double getAngleY() const;

    /// Rolling about the viewing axis.
    Result setViewAlignedAngle(float radians, bool animate);
    Result turnViewAligned(float radians);
    /// By the angle that the cursor has swept about `center`.
    Result turnViewAligned(Vec2i point, Vec2i previous, Vec2i center);

    /// Orbits so that the scene follows the drag. In simple examine mode the world's z axis stays up.
    Result rotateCenter(float angleX, float angleZ);
    /// Widens the view by that share; a negative one narrows it.
    Result zoomIn(float factor, bool clamp);
    Result revertUpsideDown();
    /// Levels the camera.
    void prepareWalkMode();

    void cancelDisablingOfSimpleExamineMode() const;
    /// A cloud or a group that is not level needs a rolled camera, which simple examine mode would undo.
    void disableSimpleExamineModeIfNotLeveled() const;

    /// Flies to face a triangle head-on, from the present side and distance, and returns once there.
    Result alignCamToTriangle(const Vec3f& a, const Vec3f& b, const Vec3f& c);
    /// Turns `normal` round when it points towards the camera.
    Result alignCamToTriangle(Vec3f& normal, const Vec3f& center);

    // The history

    /// Called after every frame; a refinement frame shows that the camera rests. True when the history has a new
    /// entry, which Previous Camera can go back from. Render thread.
    bool rememberCamera(const Draw3dInfo& info, CameraView& view);
    /// Where nothing asks for refinement frames, the view tells once its camera has stayed put. Render thread.
    bool rememberRestingCamera(CameraView& view);
    void activatePreviousCam();
    void clearCamHistory();
    size_t getNumberOfStoredCamPositions() const;

private:
    static constexpr double BaseStep = 0.06;
    static constexpr size_t MaxStoredCamPositions = 50;

    SmartPtr<Camera> camera() const;
    SmartPtr<CameraView> viewer() const;
    SmartPtr<Yx::Base3dViewer> hostViewer() const;
    template <class Change>
    Result changeCamera(Change change);
    template <class Offset>
    Result moveBy(Offset offsetOf);

    float step(bool positive, Pace pace) const;
    Result advance(double walkSteps, Pace pace, bool keepHeight);
    Result roll(float degrees);
    bool isSimpleExamineDisabled() const;
    void readSettings();

    double m_moveHorStep = BaseStep, m_moveVerStep = BaseStep, m_moveZStep = BaseStep;
    std::atomic<double> m_walkStep = 0, m_speedFactor = 0;
    std::atomic<bool> m_simpleExamine = false;

    mutable std::mutex m_mutex; ///< Guards the root and the history.
    SmartPtr<_3Root> m_root;
    std::deque<SmartPtr<Camera>> m_history; ///< Oldest first; the newest is what the view shows.
};

using Yx::LineRelation;
using ClosestPoints = Yx::LineApproach<float>;

/// For the lines p0 + t0 d0 and p1 + t1 d1, in single precision.
ClosestPoints closestPointBetweenLines(const Vec3f& p0, const Vec3f& d0, const Vec3f& p1, const Vec3f& d1);

} // namespace Yx3d
