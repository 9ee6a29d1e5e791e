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

} // namespace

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
