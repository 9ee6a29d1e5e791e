/*
 * Keeps the transform nodes of a scene in step with the model objects they stand for. Each action
 * computes a placement from the model's tree and writes it into the observing node. The actions
 * belong to one shared definition, which is made on first use, guarded by a mutex and dropped by
 * `cleanup`.
 */
#include "view3d/scene/_3ActionDefinition.h"

#include "model/Functors.h"
#include "model/RootObject.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

using Yx::ExecReturn;

/// The scene is drawn without the translation, which can be of a map's size and would eat the precision of a float.
class ActionParentTransformChange : public Yx::Action {
    KW_CLASS(ActionParentTransformChange, Yx::Action)
public:
    ExecReturn exec(const Yx::Notification& change, Yx::Observer& observer) override
    {
        // The scene lock is taken below, and not by a thread that already has the model lock; such
        // a call is passed on to the UI thread.
        if (Yx::holdsModelLock())
            return Yx::deferToUiThread(change, observer, this);
        // A change that the node itself has sent is not answered, or its own update could set it
        // off again.
        if (change.who == &observer)
            return ExecReturn::Ignored;
        auto* root = dynamicCast<_3Root>(&observer);
        if (!root || !root->getRefRootObject())
            return ExecReturn::Done;

        const AllocScene scenes(nullptr, AllocScene::getWriteContext());
        // The node of the shown object has that object's own placement, unless it is the model's root.
        const Yx::Object* above = root->getRefRootObject();
        if (above && !isA<Yx::RootObject>(above))
            above = above->getParent();
        Mat4d<double> placement = above ? above->calcTrafoTo(nullptr) : Mat4d<double>();
        // The translation is stored apart before it is cleared from the matrix. Near 5,000,000
        // neighbouring floats are 0.5 apart, so small details would be lost if it stayed in.
        root->setParentTranslation(placement.getTranslation());
        placement.setTranslation({});
        root->setDTrafoOut(placement);
        return ExecReturn::Done;
    }
};

class ActionTransformChange : public Yx::Action {
    KW_CLASS(ActionTransformChange, Yx::Action)
public:
    ExecReturn exec(const Yx::Notification& change, Yx::Observer& observer) override
    {
        if (change.who == &observer)
            return ExecReturn::Ignored;
        auto* node = dynamicCast<_3Transform>(&observer);
        if (const auto placement = node ? findPlacement(*node) : std::nullopt)
            node->setDTrafoOut(*placement);
        return ExecReturn::Done;
    }

private:
    // Gives nothing if the first child, its model object, that object's parent or the shown object
    // is absent; the node then keeps the placement it has. The model lock ends with this function,
    // before `exec` changes the node.
    static std::optional<Mat4d<double>> findPlacement(const _3Transform& node)
    {
        const Yx::AllocMain lock;
        const auto child = dynamicCast<_3Object>(node.getChild(0));
        const auto mirrored = child ? child->getCorrespondingYXObject() : nullptr;
        const _3Root* root = node.find3Root();
        if (!mirrored || !mirrored->getParent() || !root || !root->getRefRootObject())
            return std::nullopt;
        return mirrored->getParent()->calcTrafoTo(root->getRefRootObject());
    }
};

struct Instance {
    std::mutex mutex;
    SmartPtr<_3ActionDefinition> definition;
};

Instance& instance()
{
    // Never destroyed, so the mutex can still be used while other static objects are being torn
    // down.
    static auto& the = *new Instance;
    return the;
}

} // namespace

_3ActionDefinition::_3ActionDefinition()
{
    // The order has to follow the values of ActionToken, which `token` adds to the first token:
    // with a first token of 40, TransformChange is 41.
    addAction("PTransChange", make<ActionParentTransformChange>());
    addAction("TransChange", make<ActionTransformChange>());
}

_3ActionDefinition* _3ActionDefinition::the()
{
    std::scoped_lock lock(instance().mutex);
    if (!instance().definition)
        instance().definition = new _3ActionDefinition;
    return instance().definition;
}

void _3ActionDefinition::cleanup()
{
    std::scoped_lock lock(instance().mutex);
    instance().definition.reset();
}

} // namespace Yx3d
