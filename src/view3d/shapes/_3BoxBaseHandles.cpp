// The manipulator of a box: when it shows, which handles it has, and where they sit.

#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/ManipulatorObserver.h"
#include "model/Shapes.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/shapes/_3BoxBase.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

namespace Handle = ManipulatorHandle;
namespace Support = Yx::ManipulatorSupport;
using Constraint = Yx::ClippingBoxContainerConstraint;
using Matrix = Mat4d<double>;

// One stop in the cycle of handles. `kinds` tells whether the set is the active one, and `handles`
// says what is added for it.
struct HandleSet {
    unsigned kinds;
    unsigned handles;
    int freedoms; ///< What the constraint has to allow.
};

// Toggling follows this order. A fresh manipulator takes the front entry, so moving another set
// there changes what a selection shows first.
constexpr std::array<HandleSet, 3> HandleCycle{{
    {Support::Scale | Support::ScaleProportional,
     Handle::ScaleX | Handle::ScaleY | Handle::ScaleZ | Handle::ScaleProportional, Constraint::Scaling},
    {Support::Rotate, Handle::RotateX | Handle::RotateY | Handle::RotateZ, Constraint::Rotation},
    {Support::Move, Handle::MoveXY | Handle::MoveXZ | Handle::MoveYZ, Constraint::Translation},
}};

/// The set that follows the active one, or else the one after that, allowed or not. Null when none is active.
const HandleSet* nextHandleSet(unsigned active, const Constraint& constraint)
{
    for (size_t i = 0; i < HandleCycle.size(); ++i) {
        if (active & HandleCycle[i].kinds) {
            // While scaling (i = 0) with rotation not allowed, (0 + 1) % 3 = 1 is refused and (0 +
            // 2) % 3 = 2 gives moving. From moving, (2 + 1) % 3 = 0 leads back to scaling.
            const HandleSet& next = HandleCycle[(i + 1) % HandleCycle.size()];
            return constraint.allows(next.freedoms) ? &next : &HandleCycle[(i + 2) % HandleCycle.size()];
        }
    }
    return nullptr;
}

template <class T>
T tagOf(const Yx::Object& placement, Yx::AttrName name)
{
    return Yx::getAttrValueOrDefault(placement.findAttribute<T>(Yx::AttrNames::key(name)));
}

unsigned kindOf(const Yx::Object* placement)
{
    return placement ? unsigned(tagOf<int>(*placement, Yx::AttrName::HandleKind)) : Support::None;
}

SmartPtr<Yx::Object> firstChildOf(const Yx::Object* object)
{
    // Null goes in and comes out as null, so calls can be nested without tests in between.
    return object ? object->getChild(0) : nullptr;
}

/// A matrix as `scale * rigid`.
struct Decomposed {
    // With row vectors the left factor acts first: a point is scaled along the box's own axes,
    // then turned and moved.
    explicit Decomposed(const Matrix& matrix) { matrix.decompose(scale, rigid); }

    Matrix scale, rigid;
};

Matrix uniformScaling(double factor)
{
    return Matrix::scaling({factor, factor, factor});
}

/// Places one handle on a box with these edges, in a frame from which the box's own scale has been taken out.
void layOutHandle(_3Transform& placement, const Vec3d<double>& edges, bool includeRotation)
{
    constexpr double ScaleHandleShare = 0.3;
    auto [scale, rigid] = Decomposed(Matrix(placement.getTrafoOut()));
    // Half the edges lead from the centre to a corner, and a flipped handle takes the opposite
    // one. Edges of {2, 4, 6} give {1, 2, 3} or {-1, -2, -3}.
    const Vec3d<double> corner = edges * (tagOf<bool>(placement, Yx::AttrName::HandleFlip) ? -0.5 : 0.5);
    // Half of the mean edge: (2 + 4 + 6) / 6 = 2 for edges of {2, 4, 6}.
    const double meanHalfEdge = (edges.x + edges.y + edges.z) / 6;

    switch (const unsigned kind = kindOf(&placement)) {
    case Support::ScaleProportional:
        rigid.setTranslation(corner);
        scale = uniformScaling(meanHalfEdge);
        break;

    case Support::Scale:
    case Support::Move:
        // Only the coordinate along the handle's axis moves, which puts it on a face: axis 1 with
        // edges of {2, 4, 6} sets y to 2. The cast makes a negative axis huge, so the one
        // comparison rejects it as well.
        if (const auto axis = size_t(tagOf<int>(placement, Yx::AttrName::HandleAxis)); axis < 3)
            rigid.at(3, axis) = corner[axis];
        // With a mean half edge of 2, a scaling handle gets 0.3 * 2 = 0.6 and a moving handle 2.
        scale = uniformScaling(kind == Support::Scale ? ScaleHandleShare * meanHalfEdge : meanHalfEdge);
        break;

    case Support::Rotate: {
        // The ring's scale is multiplied, not replaced. A factor of 2.5 applied twice would make
        // 6.25, so a ring that is fitted already is left as it is.
        if (!includeRotation)
            return;
        // Half the diagonal of the largest face is the radius of the circle around that face.
        // Edges of {3, 4, 1} give hypot(3, 4) = 5, hence a factor of 2.5.
        const double longestFaceDiagonal =
            std::max({std::hypot(edges.x, edges.y), std::hypot(edges.y, edges.z), std::hypot(edges.x, edges.z)});
        scale *= uniformScaling(longestFaceDiagonal / 2);
        break;
    }
    default: return;
    }
    placement.setTrafoOut(Mat4f(scale * rigid));
}

// Registers an observer on the source's matrix and returns it for the caller to keep. The
// observer's constructor takes the target first, the reverse of the order here.
SmartPtr<Yx::ManipulatorObserver> link(Yx::Object& source, Yx::Attribute& matrix, Yx::Object& target, Yx::Uuid id)
{
    auto observer = make<Yx::ManipulatorObserver>(&target, &source, id);
    matrix.addObserver(observer);
    return observer;
}

} // namespace

void _3BoxBase::followSelection()
{
    // Goes by the flag and not by a message. If a box is selected and deselected before the queue
    // runs, both calls find false, and no manipulator appears in between.
    if (!m_selected) {
        removeManipulator();
        announceDeselection(*Yx::theApp());
    } else if (const auto object = dynamicCast<Yx::Transform>(getCorrespondingYXObject())) {
        showManipulatorAfterSelect(*object);
    }
}

void _3BoxBase::showManipulatorAfterSelect(Yx::Transform& object)
{
    const auto* group = dynamicCast<Yx::ClippingBoxContainer>(&object);
    const bool clips =
        isA<Yx::ClippingBox>(&object) || (group && group->getType() == Yx::ClippingBoxContainer::Manipulable);
    // A nil ID means that there is no manipulator yet, so a repeated selection does not attach a
    // second one. The application is told either way.
    if ((clips || isA<Yx::LayoutPlan>(&object)) && getManipulatorID().isNil())
        attachManipulator(object);

    if (clips)
        Yx::theApp()->clippingBoxSelected(object.getName());
    else
        Yx::theApp()->transformSelected(object.getName());
}

void _3BoxBase::announceDeselection(Yx::AppInterface& application) const
{
    application.transformDeselected();
}

Constraint _3BoxBase::getConstraint() const
{
    return {};
}

void _3BoxBase::attachManipulator(Yx::Transform& object)
{
    // This may read files, so it comes before the lock.
    const auto manipulator = dynamicCast<_3Transform>(getManipulator());
    const AllocSceneIfAllowed scene(retainViewer());
    // The manipulator may have been made by now although the box has no parent to hang it on.
    // Removing it clears the ID, which would otherwise keep the next selection from attaching one.
    if (!manipulator || !getParent()) {
        removeManipulator();
        return;
    }

    const Yx::Uuid id = getManipulatorID();
    // The order matters. The model is observed before its matrix is copied, so no later change is
    // missed; the way back is linked after the copy, so this first placement is not reported to
    // the object as a move.
    m_modelToManipulatorObserver = link(object, object.attr(Yx::Transform::Transformation), *manipulator, id);
    manipulator->setDTrafoOut(*object.getDTrafoOut());
    m_manipulatorToModelObserver =
        link(*manipulator, manipulator->getTransformData()->attr(_3TransformData::Transformation), object, id);
    revealHandles(*manipulator);
    // Last, so that it enters the scene with its handles laid out. It becomes a sibling of the
    // box, because it carries the same matrix itself and would be placed twice as a child.
    getParent()->addChild(manipulator);
}

void _3BoxBase::revealHandles(_3Object& manipulator)
{
    applyScalingToHandles(&manipulator, true);
    Visible3dVisitor show;
    manipulator.structureVisitor(show);
    // The visitor has just made the whole manipulator visible, so a hidden box has to hide it
    // again afterwards.
    if (!getVisibleFlg())
        manipulator.setVisible(false);
}

void _3BoxBase::setVisible(bool visible)
{
    Base::setVisible(visible);
    if (const auto manipulator = findManipulator())
        manipulator->setVisible(visible);
}

SmartPtr<_3Object> _3BoxBase::getManipulator()
{
    const auto manipulator = getManipulatorCustom();
    if (manipulator)
        addManipulatorHandles(HandleCycle.front().kinds, HandleCycle.front().handles);
    return manipulator;
}

SmartPtr<_3Object> _3BoxBase::findManipulator()
{
    return getManipulatorID().isNil() ? nullptr : getManipulatorCustom();
}

void _3BoxBase::removeManipulator()
{
    // The links go first, so that nothing that happens to the manipulator during its removal
    // reaches the object.
    m_manipulatorToModelObserver = nullptr;
    m_modelToManipulatorObserver = nullptr;
    const auto manipulator = findManipulator();
    // An ID without a manipulator behind it is cleared too, or the next selection would take it
    // for one that exists.
    if (!manipulator)
        return resetManipulatorID();

    // The box may have left the scene already; the manipulator has not.
    const AllocSceneIfAllowed scene(manipulator->retainViewer());
    Base::removeManipulator();
}

unsigned _3BoxBase::getActiveHandles()
{
    const auto handle = firstChildOf(firstChildOf(findManipulator()));
    const unsigned kind = kindOf(handle);
    // The first handle node may have no kind of its own; then its first child is asked. A missing
    // node ends as None.
    return kind != Support::None ? kind : kindOf(firstChildOf(handle));
}

Result _3BoxBase::toggleManipulatorHandles()
{
    // Has to be read before the removal below, since the active set is told from the handles that
    // are there.
    const HandleSet* next = nextHandleSet(getActiveHandles(), getConstraint());
    // Between the two sets the manipulator has no handles at all; no frame may show it so.
    const SmartPtr<OglViewer> view = retainViewer();
    const HoldFrames wholeSwitch(view.get());
    removeAllManipulatorHandles();
    if (!next)
        return Result::Ok;

    const Result result = addManipulatorHandles(next->kinds, next->handles);
    const auto manipulator = findManipulator();
    if (!manipulator)
        return Result::Failed;
    const AllocSceneIfAllowed scene(retainViewer());
    revealHandles(*manipulator);
    return result;
}

void _3BoxBase::applyScalingToHandles(Yx::Object* object, bool includeRotation)
{
    const Yx::AllocMain lock;
    auto* manipulator = dynamicCast<_3Object>(object);
    const auto handlesRoot = firstChildOf(manipulator);
    const auto box = getCorrespondingYXObject();
    if (!handlesRoot || !box || !find3Root())
        return;

    // The manipulator is stretched like the box. Its handles should not be.
    const Matrix scale = Decomposed(Yx::ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(*box)).scale;
    // Cancels the box's scale: {2, 4, 5} in the manipulator meets {0.5, 0.25, 0.2} here. Only the
    // rigid part of the old matrix is kept, so repeated calls do not pile up scales.
    handlesRoot->setDTrafoOut(scale.inverted() * Decomposed(handlesRoot->getDTrafoOut().value_or(Matrix())).rigid);

    Gather3dManipulationHandlesVisitor gather;
    manipulator->traverseVisitor(gather, Walk::PreAndDone);
    for (const auto& handle : gather.getList()) {
        auto* placement = dynamicCast<_3Transform>(handle->getParent());
        if (!placement)
            break;
        // The unit cube has edges of length 1, so scaling {1, 1, 1} gives the edge lengths of the
        // box.
        layOutHandle(*placement, scale.transformDirection({1, 1, 1}), includeRotation);
    }
}

} // namespace Yx3d
