/*
 * Turns and moves the selected object by dragging anywhere in the view or by holding arrow keys,
 * without a handle. The modes read the shared manipulating interface for the object's and its
 * parent's transforms, work out a rotation or an offset in world coordinates or about a local
 * axis, and give the new matrix back through commitTransform. Drag steps depend on values set at
 * the press, such as the turning rates and the grabbed depth, so the press has to come first. The
 * key timers need no press and let the common view keys run before their own.
 */
#include "view3d/interaction/ObjectManipulationFreeBehaviours.h"

#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"

#include <numbers>

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
namespace Key = Yx::Key;

// Sets the last element to 1 as well, so that products and inverses of the result stay plain
// linear transforms.
Matrix withoutTranslation(Matrix matrix)
{
    matrix.setTranslation({});
    matrix[15] = 1;
    return matrix;
}

Matrix placedAt(Matrix matrix, const Vec3d<double>& translation)
{
    matrix.setTranslation(translation);
    matrix[15] = 1;
    return matrix;
}

/// The lengths of the matrix's axes, its scale along each; an axis that collapsed counts as 1, so that the scale can
/// be undone.
Vec3d<double> axisLengths(const Matrix& matrix)
{
    Vec3d<double> lengths;
    for (int axis = 0; axis < 3; ++axis) {
        // Rows are the images of the axes, as vectors multiply from the left; a row (0, 3, 0)
        // means a scale of 3 along that axis.
        const double length = matrix.getRow(axis).length();
        lengths[axis] = length > 0 ? length : 1;
    }
    return lengths;
}

/// In a drag, Escape ends it where it began; between drags, it ends the mode.
constexpr const char* EndsADragOrTheTool = "; Escape ends the tool, or during a drag puts the object back.";

/// Whether a mode moves the object or turns it.
enum class Mode { Moves, Turns };

/// The mode's sentence while something is selected that it can change, else why it would stay where it is: the title
/// of the mode comes before its colon. Either says how to leave.
String fittedToSelection(const OglViewer* view, const String& prompt, Mode mode)
{
    const auto selected = ManipulatingHandler::checkSelectedObject(view);
    const std::string text = prompt.utf8();
    // "Turn Object: drag to ..." gives "Turn Object". Without a colon, find returns npos and the
    // whole prompt becomes the title.
    const String title(text.substr(0, text.find(':')));
    if (!selected)
        return withEscapeClause(title + ": nothing is selected to work on; a click on an object selects it.");
    if (const String why = ObjectManipulatingInterface::whyItStays(selected.get(), mode == Mode::Turns); !why.isEmpty())
        return withEscapeClause(title + ": " + why);
    return prompt + EndsADragOrTheTool;
}

/// The step of the arrow keys that are held along one direction: -1, 0 or 1.
int heldDirection(unsigned negative, unsigned positive)
{
    // With both keys held, the negative one wins.
    return Yx::InputState::isKeyDown(negative) ? -1 : Yx::InputState::isKeyDown(positive) ? 1 : 0;
}

} // namespace

ObjectManipulatingInterface& CommonObjectRotatingBehaviour::state()
{
    return objManipulator();
}

void CommonObjectRotatingBehaviour::processLButtonDown(unsigned, Vec2i)
{
    // Built at the press, so the text fits what is selected at that moment.
    Yx::StatusBar{prompt()};
}

void CommonObjectRotatingBehaviour::processSelectionByClick()
{
    Yx::StatusBar{prompt()};
}

// The axis is in world coordinates. The object is taken through its parent's linear part, turned
// there and brought back.
void CommonObjectRotatingBehaviour::rotateObject(const Vec3f& axis, double angle)
{
    ObjectManipulatingInterface& object = state();
    const Matrix parentTurn = withoutTranslation(object.getParentTrafo());
    const Matrix turned = withoutTranslation(object.getTrafo()) * parentTurn *
                          Matrix::rotation(Vec3d<double>(axis).normalized(), angle) * parentTurn.inverted();
    // The old translation is put back, so the object turns about its own origin instead of
    // circling around the parent's.
    object.commitTransform(placedAt(turned, object.getTrafo().getTranslation()));
}

void CommonObjectRotatingBehaviour::rotateAboutLocalAxis(const Vec3d<double>& axis, double angle)
{
    ObjectManipulatingInterface& object = state();
    // The turn happens in the object's frame after its scale: turned before the scale, a scaled object would shear.
    const Matrix trafo = withoutTranslation(object.getTrafo());
    const Matrix scale = Matrix::scaling(axisLengths(trafo));
    // The matrix is scale * turn, so scale.inverted() * trafo leaves the turn alone and the
    // product becomes scale * new rotation * old turn. The parent plays no part, since the axis is
    // the object's own.
    const Matrix turned = scale * Matrix::rotation(axis.normalized(), angle) * scale.inverted() * trafo;
    object.commitTransform(placedAt(turned, object.getTrafo().getTranslation()));
}

double CommonObjectRotatingBehaviour::screenAngleAroundObject(Vec2i current, Vec2i previous) const
{
    const auto view = camera();
    if (!view)
        return 0;
    const Vec2i size = m_viewer->getViewSize();
    const Vec3f onScreen = view->fromWorldToClipSpace(manipulatedObjectInView(), size.x, size.y);
    // The camera gives y from the bottom and the cursor has it from the top, so y is flipped here.
    const double cx = std::round(onScreen.x), cy = std::round(size.y - onScreen.y);
    // With y downwards, a positive angle is clockwise on the screen. The difference may jump by a
    // full turn where atan2 wraps: from 179 to -179 degrees it is -358, which as a rotation equals
    // the 2 degrees really moved.
    return std::atan2(current.y - cy, current.x - cx) - std::atan2(previous.y - cy, previous.x - cx);
}

// Free rotation

String ObjectRotatingBehaviour::prompt() const
{
    return fittedToSelection(
        m_viewer, "Turn Object: drag to turn the selected object about its origin, or hold an arrow key", Mode::Turns);
}

void ObjectRotatingBehaviour::processLButtonDown(unsigned flags, Vec2i point)
{
    CommonObjectRotatingBehaviour::processLButtonDown(flags, point);
    if (!m_viewer)
        return;
    // Dragging across the full width is one whole turn and across the full height half a turn: in
    // a view 1000 pixels wide, 100 pixels turn by 36 degrees.
    m_rateX = 2 * std::numbers::pi_v<float> / float(m_viewer->getViewSizeX());
    m_rateY = std::numbers::pi_v<float> / float(m_viewer->getViewSizeY());
}

void ObjectRotatingBehaviour::rotateByMouseDelta(Camera& camera, int dx, int dy, float angle)
{
    // The axis (dy, dx, 0) is perpendicular to the cursor's movement in the camera's plane; a
    // horizontal drag turns about the camera's y axis. Subtracting the camera's position leaves a
    // direction in world coordinates.
    Vec3f axis = camera.getMatIn().transformPoint(Vec3f(float(dy), float(dx), 0)) - camera.getCamPos();
    axis.normalize();
    rotateObject(axis, angle);
}

void ObjectRotatingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    const auto view = camera();
    if (!state().canTurn() || !view)
        return;
    const int dx = point.x - previous.x, dy = point.y - previous.y;
    const float length = std::sqrt(float(dx * dx + dy * dy));
    // A zero length would divide by zero in the next line.
    if (length == 0)
        return;
    // Weights the two rates by each direction's part in the movement. For 30 and 40 pixels the
    // length is 50, so the angle is 18 * m_rateX + 32 * m_rateY. The direction of the turn is in
    // the axis, hence the absolute value.
    const float angle = std::abs(float(dx) * m_rateX * float(dx) / length + float(dy) * m_rateY * float(dy) / length);
    rotateByMouseDelta(*view, dx, dy, angle);
}

bool ObjectRotatingBehaviour::processKeysTimer()
{
    // The view keys run first, and their result is returned whenever no turn follows.
    const bool viewKeys = CommonObjectRotatingBehaviour::processKeysTimer();
    const auto view = camera();
    if (!state().canTurn() || !view)
        return viewKeys;
    const int dx = heldDirection(Key::Left, Key::Right), dy = heldDirection(Key::Up, Key::Down);
    if (dx == 0 && dy == 0)
        return viewKeys;
    // Radians for each timer call: about 1.7 degrees, or 8.6 accelerated.
    rotateByMouseDelta(*view, dx, dy, keyAccel() ? 0.15f : 0.03f);
    return true;
}

// Rolling and turning about the object's axes

String ObjectRollingBehaviour::prompt() const
{
    return fittedToSelection(m_viewer,
                             "Roll Object: drag around the selected object to roll it about the line of "
                             "sight, or hold Left or Right",
                             Mode::Turns);
}

Vec3f ObjectRollingBehaviour::rollAxis() const
{
    const auto view = camera();
    // Pixel (1, 1) of an assumed view of 2 by 2 is its middle, so the ray is the line of sight
    // whatever the real size. Without a camera the z axis stands in.
    return view ? view->getRayFromViewportCoord({1, 1}, 2, 2).direction.normalized() : Vec3f(0, 0, 1);
}

void ObjectRollingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    // The axis points away from the viewer, and a positive screen angle is clockwise, so the
    // object follows the cursor.
    if (state().canTurn())
        rotateObject(rollAxis(), screenAngleAroundObject(point, previous));
}

bool ObjectRollingBehaviour::processKeysTimer()
{
    const bool viewKeys = CommonObjectRotatingBehaviour::processKeysTimer();
    if (!state().canTurn())
        return viewKeys;
    const int direction = heldDirection(Key::Left, Key::Right);
    if (direction == 0)
        return viewKeys;
    rotateObject(rollAxis(), direction * (keyAccel() ? 0.08 : 0.02));
    return true;
}

String ObjectLocalRotationBehaviour::prompt() const
{
    // The first component that is not zero names the axis; anything without x or y counts as Z.
    const String axis = m_localAxis.x != 0 ? "X" : m_localAxis.y != 0 ? "Y" : "Z";
    return fittedToSelection(m_viewer,
                             "Turn Object about " + axis +
                                 ": drag around the selected object to turn it about its own " + axis + " axis",
                             Mode::Turns);
}

void ObjectLocalRotationBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    if (state().canTurn())
        rotateAboutLocalAxis(m_localAxis, screenAngleAroundObject(point, previous));
}

// Moving

void ObjectTranslatingBehaviour::translateObject(const Vec3d<double>& offset)
{
    ObjectManipulatingInterface& object = objManipulator();
    const Matrix& parent = object.getParentTrafo();
    // The offset is in world coordinates, so it is applied after the parent's transform, which is
    // then undone. Under a parent that scales by 2, a world offset of 1 changes the object's own
    // translation by 0.5.
    object.commitTransform(object.getTrafo() * parent * Matrix::translation(offset) * parent.inverted());
}

String ObjectTranslatingBehaviour::prompt() const
{
    return fittedToSelection(
        m_viewer, "Move Object: drag the selected object to move it parallel to the screen, or hold an arrow key",
        Mode::Moves);
}

void ObjectTranslatingBehaviour::processLButtonDown(unsigned, Vec2i)
{
    Yx::StatusBar{prompt()};
    const auto view = camera();
    if (!view)
        return;
    // At the object's own depth: what the view shows under the cursor may lie behind the object, as the scans do
    // behind a clipping box, or be drawn over the scene, and it does not move with the object.
    if (objManipulator().getObject())
        m_grabPoint = manipulatedObjectInView();
    // The depth stays fixed for the drag, which fits a movement parallel to the screen.
    m_grabDepth = view->getMatOut().transformPoint(m_grabPoint).z;
}

void ObjectTranslatingBehaviour::processSelectionByClick()
{
    Yx::StatusBar{prompt()};
}

void ObjectTranslatingBehaviour::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    const auto view = camera();
    if (!objManipulator().canMove() || !view)
        return;
    const Vec2i size = m_viewer->getViewSize();
    const auto at = [&](Vec2i pixel) {
        // Both pixels are projected at the grabbed depth, so the object keeps pace with the cursor
        // under perspective too.
        return view->fromClipSpaceToWorld({pixel.x, size.y - pixel.y}, m_grabDepth, size.x, size.y);
    };
    translateObject(at(point) - at(previous));
}

bool ObjectTranslatingBehaviour::processKeysTimer()
{
    const bool viewKeys = processCommonKeysDown();
    const auto view = camera();
    if (!objManipulator().canMove() || !view)
        return viewKeys;
    const double step = keyAccel() ? 0.15 : 0.03;
    // The Up key gives -1, and the minus turns that into a movement upwards.
    const double across = heldDirection(Key::Left, Key::Right) * step, up = -heldDirection(Key::Up, Key::Down) * step;
    if (across == 0 && up == 0)
        return viewKeys;

    // A virtual view of 1001 pixels, in which a step is 15 or 75 of them.
    constexpr int Middle = 500, Side = 1001;
    // Taken anew at each call, since the keys work without a press that would have set the grabbed
    // depth.
    const float depth = view->getMatOut().transformPoint(manipulatedObjectInView()).z;
    // Holding Right without acceleration gives 500 * 0.03 = 15, so the target is (515, 500). Here
    // y already counts upwards and is not flipped.
    const Vec2i to(Middle + int(std::round(Middle * across)), Middle + int(std::round(Middle * up)));
    translateObject(view->fromClipSpaceToWorld(to, depth, Side, Side) -
                    view->fromClipSpaceToWorld({Middle, Middle}, depth, Side, Side));
    return true;
}

} // namespace Yx3d
