/*
 * Turns mouse movement during a drag on a manipulator's handle into a new output transform of that
 * manipulator: moved, turned, stretched along one axis or scaled evenly. The constructor notes the
 * start transform and hangs a hidden visual aid into the scene. A drag step compares the cursor's
 * pixel with the previous one, applies the difference to the current transform and hands the
 * result to setTrafo as not final. The release sets the last transform again as final and records
 * it for undo, while cancelDrag puts the start transform back. Matrices apply from left to right:
 * scale * rotation * translation scales first.
 */
#include "view3d/interaction/ObjectManipulationBehaviours.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/interaction/_3ManipulatorVisHelper.h"
#include "view3d/scene/_3LegacyManipulator.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3BoxBase.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <numbers>

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
using History = std::vector<Matrix>;
using Settings = Yx::NavigationSettings;

// Each drag step asks for this many frames anew, so refinement stays blocked while steps keep
// coming and can resume soon after they stop.
constexpr int IdleFramesWhileDragging = 5;
// 75 degrees in radians, the limit that checkViewAngle compares with.
constexpr double MostOffNormal = 1.3089969389957472;

/// A matrix as `scale * rotation`, each without translation.
struct Parts {
    explicit Parts(Matrix matrix)
    {
        matrix.setTranslation({});
        matrix.decompose(scale, rotation);
    }
    // Elements 0, 5 and 10 are the main diagonal of the 4 by 4 matrix: a scale of 2, 3 and 4 along
    // the axes gives {2, 3, 4}.
    Vec3d<double> diagonal() const { return {scale[0], scale[5], scale[10]}; }

    Matrix scale, rotation;
};

// A null node and a node without an output transform both give the default matrix, so callers can
// multiply the result without a check of their own.
Matrix trafoOf(const Yx::Object* node)
{
    return node ? node->getDTrafoOut().value_or(Matrix()) : Matrix();
}

Matrix withoutTranslation(Matrix matrix)
{
    matrix.setTranslation({});
    return matrix;
}

/// Where the cursor is, at a depth, in the scene's coordinates; y of the pixel from the top.
Vec3d<double> atDepth(Camera& camera, Vec2i pixel, double depth, Vec2i size)
{
    // The camera counts y from the bottom: in a view 600 pixels high, a cursor 100 pixels from the
    // top goes in as 500.
    return camera.fromClipSpaceToWorld({pixel.x, size.y - pixel.y}, depth, size.x, size.y);
}

// Null when the manipulator carries no such list, so callers test the pointer before they read or
// store.
Yx::Attr<History>* historyOf(const _3Transform& manipulator, Yx::Message list)
{
    return manipulator.findAttribute<History>(Yx::AttrStrings::key(list));
}

bool hasFiniteElements(const Matrix& matrix)
{
    // One NaN or infinite element is enough to fail; a product with such a matrix would spread it
    // into the stored transform.
    return std::ranges::all_of(matrix.m, [](double value) { return std::isfinite(value); });
}

/// What a handle drag reads of the scene at each step. Empty when a part is missing.
struct DragScene {
    // The main lock covers only the search for the root and the reading of the setting. The smart
    // pointers then keep root and camera alive for the step, after the lock is gone.
    static std::optional<DragScene> of(const _3Object& anchor)
    {
        DragScene scene;
        {
            const Yx::AllocMain lock;
            scene.root = anchor.find3Root();
            if (!scene.root)
                return std::nullopt;
            scene.followsObject = Yx::theApp()->navigation().get(Settings::RecenterOnlyWithoutSelection);
        }
        scene.camera = scene.root->getCamera();
        if (!scene.camera)
            return std::nullopt;
        // Transforms calculated up to the root do not contain the root's own, so the drag code
        // applies this one after them to reach world coordinates.
        scene.rootTrafo = trafoOf(scene.root);
        return scene;
    }

    SmartPtr<_3Root> root;
    SmartPtr<Camera> camera;
    Matrix rootTrafo;
    bool followsObject = false;
};

} // namespace

// The base

ObjectManipulationHandlerBehavior::ObjectManipulationHandlerBehavior(ObjectManipulationHandler& handler)
    : m_handler(&handler)
{
    setupFromHandler();
}

// Stops at the first missing part and leaves the later members null, which is why the drag methods
// test handle, manipulator and aid before use.
void ObjectManipulationHandlerBehavior::setupFromHandler()
{
    m_handle = m_handler->getHandle();
    if (!m_handle)
        return;
    m_manipulator = m_handler->getManipulator();
    if (!m_manipulator)
        return;
    // Taken before a step can change it; cancelDrag returns to exactly this matrix.
    m_startTrafo = m_manipulator->getTrafoOut();
    if (const auto model = Yx::Models::theRoot()) {
        const Yx::AllocMain lock;
        // Notes the model together with whether it was unmodified at the press, so that cancelDrag
        // can later tell if the drag alone changed it.
        m_changes.remember(model.get(), !model->isModified());
    }
    m_visHelper = make<_3ManipulatorVisHelper>();
    m_visHelper->setVisible(false);
    m_visHelper->setManipulator(m_manipulator);
    m_visHelper->setHandle(m_handle);
    // Adding a child changes the scene that the views draw, hence the write lock.
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    if (const auto root = m_manipulator->find3Root())
        root->addChild(m_visHelper);
}

ObjectManipulationHandlerBehavior::~ObjectManipulationHandlerBehavior()
{
    {
        // The aid leaves its parent before the references to it are dropped, and both happen under
        // the write lock. The inner block ends the lock before the base class and the remaining
        // members are destroyed.
        const AllocScene lock(m_viewer, AllocScene::getWriteContext());
        if (m_visHelper) {
            m_visHelper->setVisible(false);
            m_visHelper->showPlane(false);
            if (const SmartPtr<Yx::Object> parent = m_visHelper->getParent())
                parent->rmChild(m_visHelper);
        }
        m_handle.reset();
        m_manipulator.reset();
        m_handler = nullptr;
        m_visHelper.reset();
        if (m_viewer)
            m_viewer->update(true);
    }
}

void ObjectManipulationHandlerBehavior::holdOffRefinement() const
{
    if (Draw3dInfo* info = m_viewer ? m_viewer->getDraw3dInfo() : nullptr)
        info->blockIdle(IdleFramesWhileDragging);
}

Mat4d<double> ObjectManipulationHandlerBehavior::manipulatorTrafo() const
{
    return trafoOf(m_manipulator);
}

void ObjectManipulationHandlerBehavior::hideFloatingToolbar()
{
    const Yx::StateContext context = Yx::StateContext::current();
    // The dispatcher may return no command; then, as when the command is disabled, nothing
    // happens.
    if (Yx::Command* command = Yx::UIDispatcher::getCommand("Host:HideFloatingToolbar");
        command && command->evaluate(context).isEnabled())
        command->execute(context);
}

void ObjectManipulationHandlerBehavior::setTrafo(const Mat4f& trafo, bool final)
{
    if (!m_manipulator)
        return;
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    // Undo needs the state before the drag as well as the one after it. With an empty list, the
    // first step stores the old transform T0 and the release appends T1, giving T0, T1. A later
    // drag finds the list filled and adds only its result.
    if (const auto* undo = historyOf(*m_manipulator, Yx::Message::TrafoUndo); undo && undo->getValue().empty())
        recordTrafoUndoStep(m_manipulator->getTrafoOut());
    const auto model = Yx::Models::theRoot();
    // The two calls bracket the change, so that m_changes can tell the drag's own change of the
    // model from one made elsewhere in between. Any new way to change the transform during a drag
    // has to go through here, or cancelDrag would misjudge the model.
    m_changes.beforeOwnChange(model.get());
    m_manipulator->setTrafoOut(trafo, {.info = make<Yx::InfoTrafo>(final)});
    m_changes.afterOwnChange(model.get());
}

void ObjectManipulationHandlerBehavior::recordTrafoUndoStep(const Mat4f& trafo)
{
    if (!m_manipulator)
        return;
    {
        const Yx::AllocMain lock;
        if (auto* undo = historyOf(*m_manipulator, Yx::Message::TrafoUndo)) {
            // The list is copied, extended and stored as a whole, so the attribute receives the
            // new value through store.
            History steps = undo->getValue();
            steps.emplace_back(trafo);
            undo->store(steps);
        }
        // A new step makes the undone ones obsolete, since they started from a state that is no
        // longer the latest.
        if (auto* redo = historyOf(*m_manipulator, Yx::Message::TrafoRedo))
            redo->store({});
    }
    const Yx::StateContext context = Yx::StateContext::current();
    const auto selected = context.getFirstSelectionObject();
    // Clipping boxes, their containers and layout plans still get their undo step, but no tool
    // bar.
    const bool boxLike = isA<Yx::ClippingBox>(selected) || isA<Yx::LayoutPlan>(selected) ||
                         Yx::ClippingBoxHelper::isClippingBoxContainer(selected);
    if (Yx::Command* command = Yx::UIDispatcher::getCommand("Host:ShowFloatingToolbarManipulator"); command && !boxLike)
        command->execute(context);
}

bool ObjectManipulationHandlerBehavior::cancelDrag()
{
    if (!m_manipulator)
        return false;
    if (m_visHelper) {
        const BlockRender block(m_viewer, true);
        m_visHelper->setDrawMode(_3ManipulatorVisHelper::Nothing);
    }
    const auto model = Yx::Models::theRoot();
    // Asked before the start transform is set, because setting it is a change of the model too.
    // The question is repeated afterwards, and only two positive answers clear the modified flag;
    // a change from elsewhere keeps it.
    const bool onlyTheDragChanged = m_changes.onlyItChanged(model.get());
    setTrafo(m_startTrafo, true);
    // The object is where it was at the press, and the model as unchanged as it was then.
    if (onlyTheDragChanged && m_changes.onlyItChanged(model.get()))
        model->setModified(false);
    if (m_viewer)
        m_viewer->update(true);
    return true;
}

void ObjectManipulationHandlerBehavior::processLorMButtonUp(unsigned, Vec2i)
{
    if (m_visHelper) {
        const BlockRender block(m_viewer, true);
        m_visHelper->setDrawMode(_3ManipulatorVisHelper::Nothing);
    }
    if (m_manipulator) {
        // Sets the transform that is already there, this time marked final, so that whoever
        // receives the InfoTrafo learns that the drag has ended.
        setTrafo(m_manipulator->getTrafoOut(), true);
        recordTrafoUndoStep(m_manipulator->getTrafoOut());
    }
    if (m_viewer)
        m_viewer->update(true);
}

// Moving

bool ObjectManipulationMove2DBehavior::checkViewAngle() const
{
    if (!m_viewer || !m_handle)
        return false;
    const AllocScene lock(m_viewer, AllocScene::getReadContext());
    const _3Root* root = m_viewer->getSceneRoot();
    const auto camera = root ? root->getCamera() : nullptr;
    const auto model = Yx::Models::theRoot();
    if (!camera || !model)
        return false;
    const auto* holder = m_handle->findUpwards<_3LegacyManipulator>();
    if (!holder)
        return false;

    // The handle's offset from the manipulator's origin serves as the normal of the move plane.
    const Vec3d<double> offset = m_handle->calcTrafoTo(holder).getTranslation().normalized();
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretched by 2
    // along x, a plane direction (1, -1, 0) becomes (2, -1, 0), and the normal (1, 1, 0) becomes
    // (0.5, 1, 0), whose dot product with it is still 0.
    const Matrix normalTrafo = holder->calcTrafoTo(model).inverted().transposed();
    // Normalised, or a manipulator that the scale commands have resized would have a dead move handle.
    const Vec3d<double> normal = normalTrafo.transformDirection(offset).normalized();
    // An orthographic camera sees each point along the same direction; with perspective the
    // direction depends on where the handle is.
    const Vec3d<double> toEye =
        isA<OrthoCamera>(camera)
            ? -Vec3d<double>(camera->extractCamDir())
            : (Vec3d<double>(camera->getCamPos()) - m_handle->calcTrafoTo(model).getTranslation()).normalized();
    // The absolute value treats both sides of the plane alike. The limit of 1 guards acos against
    // rounding, as it would give NaN just above 1 and the comparison would fail for a plane seen
    // head-on. A dot product of 0.5 is 60 degrees and passes; 0.2 is about 78 and does not.
    return std::acos(std::min(std::abs(toEye.dot(normal)), 1.0)) < MostOffNormal;
}

void ObjectManipulationMove2DBehavior::processLButtonDown(unsigned, Vec2i)
{
    if (!checkViewAngle())
        return;
    const Yx::AllocMain lock;
    const SmartPtr<Yx::Object> object = m_manipulator ? m_manipulator->getChild(0) : nullptr;
    if (!object || !m_visHelper)
        return;
    // This normal is in the object's coordinates and feeds the aid; the drag steps work out their
    // own in world coordinates.
    m_moveNormal = Vec3f(m_handle->calcTrafoTo(object).getTranslation());
    m_moveNormal.normalize();
    m_visHelper->setDrawMode(_3ManipulatorVisHelper::MovePlane);
    m_visHelper->showPlane(true);
    m_visHelper->setMoveNormal(m_moveNormal);
    m_visHelper->setMovePos({});
    hideFloatingToolbar();
}

void ObjectManipulationMove2DBehavior::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    // Checked again at each step, so a step from a view that is too flat is dropped instead of
    // applied.
    if (!checkViewAngle())
        return;
    holdOffRefinement();
    const auto scene = DragScene::of(*m_manipulator);
    const SmartPtr<Yx::Object> object = scene ? m_manipulator->getChild(0) : nullptr;
    if (!object)
        return;

    const Matrix& r0 = scene->rootTrafo;
    const Vec3d<double> centre = r0.transformDirection(object->calcTrafoTo(scene->root).getTranslation());
    if (scene->followsObject)
        scene->camera->setRotCenter(Vec3f(centre));
    const Vec3d<double> handle = r0.transformDirection(m_handle->calcTrafoTo(scene->root).getTranslation());
    const Vec3d<double> normal = (handle - centre).normalized();

    const Vec2i size = m_viewer->getViewSize();
    // Intersects the cursor's ray with the plane through the centre. With normal (0, 0, 1), the
    // centre at z = 2 and a ray from z = 10 along (0, 0, -1), the factor is (2 - 10) / -1 = 8,
    // which lands on z = 2.
    const auto hitOfPlane = [&](Vec2i pixel) -> std::optional<Vec3d<double>> {
        const auto ray = scene->camera->getRayFromViewportCoordDouble({pixel.x, size.y - pixel.y}, size.x, size.y);
        const double denominator = normal.dot(ray.direction);
        // A ray almost parallel to the plane, with a denominator below about 5e-9, has no usable
        // hit and would divide by almost zero.
        if (std::round(denominator * 1e8) == 0)
            return std::nullopt;
        return ray.origin + ray.direction * ((normal.dot(centre) - normal.dot(ray.origin)) / denominator);
    };
    const auto from = hitOfPlane(previous), to = hitOfPlane(point);
    if (!from || !to)
        return;
    // Both hits lie in the plane, so their difference does too, and the object cannot drift along
    // the normal.
    Vec3d<double> delta = *to - *from;

    const SmartPtr<Yx::Object> parent = m_manipulator->getParent();
    const Matrix parentTurn = Parts(parent ? parent->calcTrafoTo(scene->root) : Matrix()).rotation;
    // The manipulator's translation counts in its parent's coordinates, so the turns of parent and
    // root are undone. Under a parent turned by 90 degrees about z, a world step along x becomes
    // one along the parent's y axis.
    delta = (parentTurn * r0).inverted().transformDirection(delta);
    if (isA<_3BoxBase>(parent))
        delta = trafoOf(parent).inverted().transformDirection(delta);

    Matrix moved = manipulatorTrafo();
    // Only the translation changes; the scale and turn of the current transform stay as they are.
    moved.setTranslation(moved.getTranslation() + delta);
    moved[15] = 1;
    setTrafo(Mat4f(moved), false);
}

// Turning

namespace {

// The reference is perpendicular to its axis and gives the direction in which the aid's circle
// starts.
struct AxisEntry {
    Vec3d<double> axis, reference;
};

// Indexed by m_rotationAxis without a range check, so that has to be 0, 1 or 2.
constexpr AxisEntry Axes[] = {
    {{1, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}},
};

} // namespace

void ObjectManipulationRotateBehavior::processLButtonDown(unsigned, Vec2i)
{
    // The running angle starts anew with each press. Leaving the draw mode at Nothing makes the
    // first rotateByAngle set up the aid again.
    m_rotationAngle = 0;
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    if (m_visHelper)
        m_visHelper->setDrawMode(_3ManipulatorVisHelper::Nothing);
}

void ObjectManipulationRotateBehavior::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    holdOffRefinement();
    const auto scene = m_manipulator ? DragScene::of(*m_manipulator) : std::nullopt;
    const SmartPtr<Yx::Object> object = scene ? m_manipulator->getChild(0) : nullptr;
    if (!object)
        return;

    const Matrix& r0 = scene->rootTrafo;
    const Vec3d<double> centre = r0.transformDirection(object->calcTrafoTo(scene->root).getTranslation());
    if (scene->followsObject)
        scene->camera->setRotCenter(Vec3f(centre));
    const Vec2i size = m_viewer->getViewSize();
    const Vec3f onScreen = scene->camera->fromWorldToClipSpace(Vec3f(centre), size.x, size.y);
    // Unit direction on the screen from the object's centre to a pixel, with y upwards as in the
    // camera's coordinates.
    const auto fromCentre = [&](Vec2i pixel) {
        Vec3f offset(float(pixel.x) - onScreen.x, float(size.y - pixel.y) - onScreen.y, 0);
        offset.normalize();
        return offset;
    };
    const Vec3f before = fromCentre(previous), after = fromCentre(point);
    float angle = before.angle(after);
    if (m_visHelper)
        m_visHelper->setPosCurrent(after);

    // Takes an axis of the object to world coordinates: first the object's own turn, then the
    // manipulator's up to the root, then the root's.
    const Matrix turn = Parts(withoutTranslation(trafoOf(object))).rotation *
                        Parts(m_manipulator->calcTrafoTo(scene->root)).rotation * r0;
    const Vec3f axisOnScreen(turn.transformDirection(Axes[m_rotationAxis].axis));
    const float side = axisOnScreen.dot(scene->camera->extractCamDir());
    // The z part of the cross product: positive when the cursor went counter-clockwise on the
    // screen. From (1, 0) to (0, 1) it is 1.
    const float turnedBy = before.x * after.y - before.y * after.x;
    // A positive side means the axis points away from the viewer, where a counter-clockwise
    // movement on the screen is a negative turn about it. With the axis towards the viewer the
    // signs agree, so there the clockwise movement is negated.
    if ((turnedBy < 0 && side <= 0) || (turnedBy > 0 && side > 0))
        angle = -angle;
    rotateByAngle(angle);
}

// Finds the root itself instead of relying on processLButtonMove, so it also works when called
// directly with an angle.
void ObjectManipulationRotateBehavior::rotateByAngle(float angle)
{
    holdOffRefinement();
    SmartPtr<_3Root> root;
    {
        const Yx::AllocMain lock;
        root = m_handle ? m_handle->find3Root() : nullptr;
    }
    if (!root || !m_manipulator)
        return;

    const auto& [axis, reference] = Axes[m_rotationAxis];
    const Matrix toRoot = Parts(m_manipulator->calcTrafoTo(root)).rotation;
    const SmartPtr<Yx::Object> object = m_manipulator->getChild(0);
    const Matrix objectTrafo = trafoOf(object);
    const Matrix objectTurn = object ? Parts(objectTrafo).rotation : Matrix();
    // The object's own turn carries the chosen axis into the manipulator's coordinates, where the
    // new rotation is applied.
    const Vec3d<double> ownAxis = objectTurn.transformDirection(axis).normalized();
    const Vec3d<double> centre = object ? objectTrafo.getTranslation() : Vec3d<double>();

    constexpr double TwoPi = 2 * std::numbers::pi;
    // The sum is only for display and stays within one full turn either way: 6.2 + 0.2 = 6.4
    // becomes about 0.117. The matrix below uses just this step's angle.
    m_rotationAngle += angle;
    if (double(m_rotationAngle) > TwoPi)
        m_rotationAngle -= float(TwoPi);
    if (double(m_rotationAngle) < -TwoPi)
        m_rotationAngle += float(TwoPi);

    if (m_visHelper) {
        // Axis, start direction and initial angle are set once, on the first step after a press;
        // later steps change only the current angle.
        if (m_visHelper->getDrawMode() != _3ManipulatorVisHelper::RotateAid) {
            m_visHelper->setDrawMode(_3ManipulatorVisHelper::RotateAid);
            const Matrix toAid = objectTurn * toRoot;
            m_visHelper->setRotAxis(Vec3f(toAid.transformDirection(axis)), false);
            const Vec3d<double> handleScale = Parts(m_handle->calcTrafoTo(root)).diagonal();
            Vec3d<double> start = reference;
            // The circle's size follows the smallest scale of the handle: scales of 2, 4 and 4
            // give a length of 2.5.
            start.setLength(1.25 * std::min({handleScale.x, handleScale.y, handleScale.z}));
            m_visHelper->setCircleDir(Vec3f(toAid.transformDirection(start)), false);
            m_visHelper->setAngleInitial(m_rotationAngle);
        }
        m_visHelper->setAngle(m_rotationAngle);
    }

    const Matrix current = manipulatorTrafo();
    const Parts parts(current);
    // The turn is inserted after the scale, so the centre has to be scaled as well: a centre at
    // (1, 0, 0) under scale 2 lies at (2, 0, 0). Moving that point to the origin, turning and
    // moving it back leaves the centre in place, and a turn after the scale does not shear the
    // object.
    const Vec3d<double> scaledCentre = parts.scale.transformDirection(centre);
    const Matrix aboutCentre = Matrix::translation(-scaledCentre) * Matrix::rotation(ownAxis, double(angle)) *
                               Matrix::translation(scaledCentre);
    Matrix turned = parts.scale * aboutCentre * parts.rotation * Matrix::translation(current.getTranslation());
    turned[15] = 1;
    setTrafo(Mat4f(turned), false);
}

// Scaling

namespace {

/// The camera's distance from the manipulator, and the cursor's movement at that depth.
struct ScaleStep {
    // Each path returns a value, so the callers dereference the result without a test.
    static std::optional<ScaleStep> of(const DragScene& scene, const _3Object& handle, const _3Transform& manipulator,
                                       const OglViewer& view, Vec2i point, Vec2i previous)
    {
        ScaleStep step;
        step.handleTrafo = handle.calcTrafoTo(scene.root);
        step.manipulatorTrafo = manipulator.calcTrafoTo(scene.root);
        step.handle = step.handleTrafo.getTranslation();
        step.origin = step.manipulatorTrafo.getTranslation();
        if (scene.followsObject)
            scene.camera->setRotCenter(Vec3f(step.origin));
        // The eye is brought into the root's coordinates, because the manipulator's origin is
        // given there and a distance needs both in one system.
        const Vec3d<double> eye = scene.rootTrafo.inverted().transformPoint(Vec3d<double>(scene.camera->getCamPos()));
        step.distance = (eye - step.origin).length();
        const Vec2i size = view.getViewSize();
        // Depth is negative in front of the camera, hence the minus. Both pixels use the same
        // depth, so the difference is a movement parallel to the screen.
        step.delta = atDepth(*scene.camera, point, -step.distance, size) -
                     atDepth(*scene.camera, previous, -step.distance, size);
        return step;
    }

    Matrix handleTrafo, manipulatorTrafo;
    Vec3d<double> handle, origin, delta;
    double distance = 0;
};

} // namespace

void ObjectManipulationScale1DBehavior::processLButtonDown(unsigned, Vec2i)
{
    hideFloatingToolbar();
}

void ObjectManipulationScale1DBehavior::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    holdOffRefinement();
    const auto scene = m_handle && m_manipulator ? DragScene::of(*m_handle) : std::nullopt;
    if (!scene)
        return;
    const auto step = ScaleStep::of(*scene, *m_handle, *m_manipulator, *m_viewer, point, previous);
    const double moved = step->delta.length();
    // The direction of the movement is needed below, and a step this short has none worth using; a
    // zero step has none at all.
    if (moved <= 0.0001)
        return;

    const Vec3d<double> along = m_handle->calcTrafoTo(m_manipulator).getTranslation().normalized();
    const Parts placed(step->manipulatorTrafo);
    const Vec3d<double> inWorld = (placed.rotation * scene->rootTrafo).transformDirection(along);
    // Positive when the cursor moves the way the handle points, which enlarges the object;
    // otherwise it shrinks.
    const double side = inWorld.dot(step->delta.normalized());

    if (m_visHelper) {
        // The aid's line is fixed where the handle stood on the first step; only the current
        // position follows.
        if (m_visHelper->getDrawMode() != _3ManipulatorVisHelper::ScaleAid) {
            m_visHelper->setDrawMode(_3ManipulatorVisHelper::ScaleAid);
            m_visHelper->setScaleVecOne(Vec3f(step->handle));
            m_visHelper->setScaleVecTwo(Vec3f(inWorld));
            m_visHelper->setPosInitial(Vec3f(step->handle));
        }
        m_visHelper->setPosCurrent(Vec3f(step->handle));
    }

    double growth = side > 0 ? moved : -moved;
    // For a handle on the negative side, along is negative too, and the product with growth must
    // still enlarge. With along (-1, 0, 0) and 0.5 outwards, growth becomes -0.5, the extension
    // 0.5 and the factor 1.5.
    if (along.x < 0 || along.y < 0 || along.z < 0)
        growth = -growth;
    const Vec3d<double> outwards = side > 0 ? along : -along;
    // Turns a world movement into a share of the present scale: 0.5 at a scale of 2 gives 0.25,
    // hence a factor of 1.25.
    const double perUnit = 1 / std::abs(outwards.dot(placed.diagonal()));
    const Vec3d<double> extension = along * (growth * perUnit);

    const Matrix current = manipulatorTrafo();
    const Parts parts(current);
    Vec3d<double> translation = current.getTranslation();
    if (!m_scaleFromCentre) {
        Vec3d<double> shift = parts.rotation.transformDirection(outwards);
        // Half the growth, so the opposite face stays. A unit cube at scale 2 spans -1 to 1; a
        // factor of 1.25 makes it -1.25 to 1.25, and the shift of 0.25 puts it at -1 to 1.5.
        shift.setLength(extension.length() * 0.5 * std::abs(outwards.dot(parts.diagonal())));
        translation += shift;
    }
    const Vec3d<double> factors = Vec3d<double>(1, 1, 1) + extension;
    // A factor of 0 would flatten the object and a negative one would mirror it, so such a step
    // leaves the transform alone.
    if (factors.x <= 0 || factors.y <= 0 || factors.z <= 0)
        return;
    Matrix scaled = Matrix::scaling(factors) * parts.scale * parts.rotation * Matrix::translation(translation);
    scaled[15] = 1;
    setTrafo(Mat4f(scaled), false);
}

ObjectManipulationScaleProportionalBehavior::ObjectManipulationScaleProportionalBehavior(
    ObjectManipulationHandler& handler)
    : ObjectManipulationHandlerBehavior(handler)
{
    // The aid is switched on at construction, since this class has no press handler of its own. It
    // is null when the setup found no handle or manipulator.
    if (m_visHelper)
        m_visHelper->setDrawMode(_3ManipulatorVisHelper::ScaleAid);
    hideFloatingToolbar();
}

void ObjectManipulationScaleProportionalBehavior::processLButtonMove(unsigned, Vec2i& point, Vec2i previous)
{
    constexpr double LargestFactor = 1000000;
    holdOffRefinement();
    const auto scene = m_handle && m_manipulator ? DragScene::of(*m_handle) : std::nullopt;
    if (!scene)
        return;
    const auto step = ScaleStep::of(*scene, *m_handle, *m_manipulator, *m_viewer, point, previous);
    if (!hasFiniteElements(step->manipulatorTrafo) || !hasFiniteElements(step->handleTrafo))
        return;
    const double moved = step->delta.length();
    if (moved == 0)
        return;

    // The offset is in the root's coordinates already, so that only the root's turn is left to apply.
    const Vec3d<double> outwards = scene->rootTrafo.transformDirection(step->handle - step->origin);
    // At a distance of 10, a movement of 1 gives a factor of 1.1 outwards and 0.9 inwards. The
    // same gesture thus has a similar effect near and far.
    const double share = moved / step->distance;
    double factor = step->delta.dot(outwards) >= 0 ? 1 + share : 1 - share;
    if (factor <= 0)
        return;
    // Keeps the factor finite even when a distance near 0 makes the share huge.
    factor = std::min(factor, LargestFactor);

    const Matrix current = manipulatorTrafo();
    // The scaling comes first and the translation last, so the object grows about the
    // manipulator's origin, which stays where it is.
    Matrix scaled = Matrix::scaling({factor, factor, factor}) * withoutTranslation(current) *
                    Matrix::translation(current.getTranslation());
    scaled[15] = 1;
    setTrafo(Mat4f(scaled), false);
}

} // namespace Yx3d
