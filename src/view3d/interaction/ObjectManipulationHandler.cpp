/*
 * Connects a manipulator handle to the behaviour that carries out its drag, and gives each
 * handle-free mode its behaviour. For a handle, the way runs from setHandle, which finds the
 * manipulator and chooses the behaviour by the tags on the handle's parent, to OnLButtonUp, which
 * finishes the drag and ends the temporary handler. The handle-free handlers need no such setup:
 * their constructors install the behaviour at once.
 */
#include "view3d/interaction/ObjectManipulationHandler.h"

#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "view3d/interaction/ObjectManipulationBehaviours.h"
#include "view3d/interaction/ObjectManipulationFreeBehaviours.h"
#include "view3d/interaction/_3ManipulatorVisHelper.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

namespace Kind = Yx::ManipulatorSupport;

// Gives -1 for a null placement as well as for a missing attribute, so callers need no null check
// of their own.
int tagOf(const Yx::Object* placement, Yx::AttrName name)
{
    const auto* tag = placement ? placement->findAttribute<int>(Yx::AttrNames::key(name)) : nullptr;
    return tag ? tag->get() : -1;
}

} // namespace

ObjectManipulationHandler::ObjectManipulationHandler(bool lButtonDown, bool registrationOnly)
    : ManipulatingHandler(HandlerType::ObjectManipulation), m_registrationOnly(registrationOnly)
{
    enableLButton(lButtonDown);
}

ObjectManipulationHandler::~ObjectManipulationHandler()
{
    // The behaviour was built with a reference to this handler and is held by shared pointer, so
    // it could outlive the handler; it must drop the reference here. The cast gives null where no
    // behaviour was installed.
    if (auto* behaviour = dynamic_cast<ObjectManipulationHandlerBehavior*>(getLeftMouseButtonBehaviour()))
        behaviour->forgetHandler();
}

void ObjectManipulationHandler::setManipulator(SmartPtr<_3Transform> manipulator)
{
    m_manipulator = std::move(manipulator);
}

bool ObjectManipulationHandler::setupManipulator(const SmartPtr<_3Object>& handle)
{
    // The parameter is only tested for null: the walk starts at m_handle, which must therefore be
    // stored before the call.
    if (!handle || !m_handle)
        return false;
    const Yx::AllocMain lock;
    const _3Root* root = m_handle->find3Root();
    // Climbs one parent at a time and takes the nearest match. It fails on reaching the scene root
    // or a parent that is no _3Object.
    for (SmartPtr<Yx::Object> node = m_handle; node && node.get() != root;) {
        const SmartPtr<Yx::Object> parent = node->retainParent();
        if (!isA<_3Object>(parent))
            return false;
        if (const auto transform = dynamicCast<_3Transform>(parent);
            transform && transform->getName() == "Manipulator") {
            setManipulator(transform);
            return true;
        }
        node = parent;
    }
    return false;
}

void ObjectManipulationHandler::setHandle(SmartPtr<_3Object> handle, unsigned flags, Vec2i point)
{
    m_handle = std::move(handle);
    // A null handle also ends here, before m_handle is dereferenced below.
    if (!setupManipulator(m_handle)) {
        requestDeletion();
        return;
    }

    const Yx::Object* placement = m_handle->getParent();
    std::shared_ptr<ObjectManipulationHandlerBehavior> behaviour;
    switch (tagOf(placement, Yx::AttrName::HandleKind)) {
    case Kind::Move: behaviour = std::make_shared<ObjectManipulationMove2DBehavior>(*this); break;
    case Kind::ScaleProportional:
        behaviour = std::make_shared<ObjectManipulationScaleProportionalBehavior>(*this);
        break;
    case Kind::Scale: {
        auto scale = std::make_shared<ObjectManipulationScale1DBehavior>(*this);
        scale->setScaleFromCentre(m_registrationOnly);
        behaviour = scale;
        break;
    }
    case Kind::Rotate:
        // A missing axis tag reads as -1 and fails the range test, so such a handle gets no
        // behaviour.
        if (const int axis = tagOf(placement, Yx::AttrName::HandleAxis); axis >= 0 && axis <= 2) {
            auto rotate = std::make_shared<ObjectManipulationRotateBehavior>(*this);
            rotate->setRotationAxis(axis);
            behaviour = rotate;
        }
        break;
    default: break;
    }
    // The manipulator stays stored, but nothing is activated; OnLButtonUp copes with the missing
    // behaviour and still ends the temporary handler.
    if (!behaviour)
        return;

    setLeftMouseButtonBehaviour(behaviour);
    if (behaviour->getVisHelper())
        behaviour->getVisHelper()->setVisible(true);
    informActivated(true);
    behaviour->processLButtonDown(flags, point);
}

bool ObjectManipulationHandler::OnLButtonUp(unsigned flags, Vec2i point)
{
    // Declared first so that it runs last, on either return. The captured SmartPtr keeps this
    // handler alive until then, even if endTemporaryHandler drops the viewer's reference.
    const Yx::OnScopeExit released([self = SmartPtr(this)] { self->enableLButton(false); });
    if (const auto behaviour = getLeftMouseButtonBehaviour())
        behaviour->processLButtonUp(flags, point);
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    // Only a spatial viewer that still has this handler installed is handed back, so another
    // handler set meanwhile is not ended by mistake.
    if (viewer && viewer->getViewerType() == Yx::ViewerType::Spatial && viewer->getEventHandler() == this) {
        viewer->endTemporaryHandler();
        return true;
    }
    return false;
}

ObjectTranslatingHandler::ObjectTranslatingHandler() : ManipulatingHandler(HandlerType::ObjectTranslating)
{
    // Unlike the handle behaviours, this one takes no reference to its handler, so no destructor
    // has to detach it.
    setLeftMouseButtonBehaviour(std::make_shared<ObjectTranslatingBehaviour>());
}

ObjectRotatingHandler::ObjectRotatingHandler() : ManipulatingHandler(HandlerType::ObjectRotating)
{
    setLeftMouseButtonBehaviour(std::make_shared<ObjectRotatingBehaviour>());
}

ObjectRollingHandler::ObjectRollingHandler() : ManipulatingHandler(HandlerType::ObjectRolling)
{
    setLeftMouseButtonBehaviour(std::make_shared<ObjectRollingBehaviour>());
}

ObjectRotatingXHandler::ObjectRotatingXHandler() : ManipulatingHandler(HandlerType::ObjectRotatingX)
{
    // The behaviour's axis is (-1, 0, 0): a turn of 10 degrees about it equals -10 degrees about
    // the object's +X. Y and Z are negated likewise.
    setLeftMouseButtonBehaviour(std::make_shared<ObjectLocalRotationBehaviourX>());
}

ObjectRotatingYHandler::ObjectRotatingYHandler() : ManipulatingHandler(HandlerType::ObjectRotatingY)
{
    setLeftMouseButtonBehaviour(std::make_shared<ObjectLocalRotationBehaviourY>());
}

ObjectRotatingZHandler::ObjectRotatingZHandler() : ManipulatingHandler(HandlerType::ObjectRotatingZ)
{
    setLeftMouseButtonBehaviour(std::make_shared<ObjectLocalRotationBehaviourZ>());
}

} // namespace Yx3d
