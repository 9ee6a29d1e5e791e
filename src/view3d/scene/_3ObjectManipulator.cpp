// A node's manipulator, which the model context keeps under the node's manipulator id.

#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

namespace Support = Yx::ManipulatorSupport;

struct HandleDefinition {
    unsigned support;
    unsigned handle;
    const VisualizerDefinition& visualizer;
};

constexpr HandleDefinition Handles[] = {
    {Support::ScaleProportional, ManipulatorHandle::ScaleProportional, VIS_MANIPULATOR_SCALE_PROP},
    {Support::Rotate, ManipulatorHandle::RotateX, VIS_MANIPULATOR_ROT_X},
    {Support::Rotate, ManipulatorHandle::RotateY, VIS_MANIPULATOR_ROT_Y},
    {Support::Rotate, ManipulatorHandle::RotateZ, VIS_MANIPULATOR_ROT_Z},
    {Support::Rotate, ManipulatorHandle::RotateZBroad, VIS_MANIPULATOR_ROT_ZB},
    {Support::Move, ManipulatorHandle::MoveXY, VIS_MANIPULATOR_MOVE_XY},
    {Support::Move, ManipulatorHandle::MoveYZ, VIS_MANIPULATOR_MOVE_YZ},
    {Support::Move, ManipulatorHandle::MoveXZ, VIS_MANIPULATOR_MOVE_XZ},
    {Support::Scale, ManipulatorHandle::ScaleX, VIS_MANIPULATOR_SCALE_X},
    {Support::Scale, ManipulatorHandle::ScaleY, VIS_MANIPULATOR_SCALE_Y},
    {Support::Scale, ManipulatorHandle::ScaleZ, VIS_MANIPULATOR_SCALE_Z},
};

void ensureHistory(_3Object& manipulator)
{
    for (const Yx::Message list : {Yx::Message::TrafoUndo, Yx::Message::TrafoRedo}) {
        if (const String& name = Yx::AttrStrings::key(list); !manipulator.getAttrByName(name))
            manipulator.addAttribute(name, make<Yx::Attr<std::vector<Mat4d<double>>>>());
    }
}

/// An object with a transformation of its own is where that puts it. One placed by its attributes is where its centre
/// and the axis onto which its node turns the y axis are: a pipe is the same whatever turn about its axis it is given,
/// and its node keeps that turn in single precision.
bool isSamePlacement(const _3Object& holder, const Mat4d<double>& a, const Mat4d<double>& b)
{
    const auto object = holder.getCorrespondingYXObject();
    if (!object || object->getDTrafoOut())
        return a == b;
    constexpr double Tolerance = 1e-5;
    return (a.getTranslation() - b.getTranslation()).length() <= Tolerance &&
           (a.getRow(1) - b.getRow(1)).length() <= Tolerance;
}

} // namespace

void recordManipulationStep(_3Object& holder, const Mat4d<double>& before, const Mat4d<double>& after)
{
    using History = std::vector<Mat4d<double>>;
    ensureHistory(holder);
    auto* undo = holder.findAttribute<History>(Yx::AttrStrings::key(Yx::Message::TrafoUndo));
    auto* redo = holder.findAttribute<History>(Yx::AttrStrings::key(Yx::Message::TrafoRedo));
    if (!undo || !redo)
        return;
    History steps = undo->getValue();
    // Moved meanwhile in a way that kept no step: the steps before that no longer lead back.
    if (steps.empty() || !isSamePlacement(holder, steps.back(), before))
        steps = {before};
    steps.push_back(after);
    undo->store(steps);
    redo->store({});
}

SmartPtr<_3Object> _3Object::getManipulatorCustom()
{
    const auto context = _3Models::context();
    if (!context)
        return nullptr;
    if (getManipulatorID().isNil()) {
        setManipulatorID(Yx::Uuid::generate());
        context->manipulators().getManipulatorFreshCopy(getManipulatorID());
    }
    const auto manipulator = context->manipulators().getManipulatorByID(getManipulatorID());
    if (manipulator)
        ensureHistory(*manipulator);
    return manipulator;
}

SmartPtr<_3Object> _3Object::getManipulator()
{
    const auto manipulator = getManipulatorCustom();
    if (manipulator)
        addManipulatorHandles(getManipulatorSupportFlgs(), ManipulatorHandle::AllMoves);
    return manipulator;
}

Result _3Object::addManipulatorHandles(unsigned supportMask, unsigned handleMask)
{
    const auto context = _3Models::context();
    if (!context)
        return Result::Failed;
    const unsigned supported = getManipulatorSupportFlgs() & supportMask;
    for (const auto& [support, handle, visualizer] : Handles) {
        if ((supported & support) && (handleMask & handle))
            context->manipulators().addManipulatorHandle(getManipulatorID(), visualizer);
    }
    return Result::Ok;
}

void _3Object::removeAllManipulatorHandles()
{
    if (const auto context = _3Models::context())
        context->manipulators().removeAllManipulatorHandle(getManipulatorID());
}

void _3Object::removeManipulator()
{
    if (const auto context = _3Models::context()) {
        context->manipulators().removeManipulatorByID(getManipulatorID());
        resetManipulatorID();
    }
}

} // namespace Yx3d
