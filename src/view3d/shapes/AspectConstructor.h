#pragma once

#include "model/AllocMain.h"
#include "view3d/scene/_3Object.h"
#include "view3d/shapes/KeptMaterial.h"
#include "view3d/shapes/KeptTexture.h"

namespace Yx3d {

/// What all aspect constructors do alike. One for the data-model class `Type` only says how to build its node.
template <class Type>
class AspectConstructor : public Yx::_3DObjectConstructor {
public:
    using ObjectType = Type;

    Yx::Object* createFrom(Yx::Object* object, Yx::VisibilityManager*) final
    {
        const Yx::AllocMain lock;
        const SmartPtr<Type> typed = dynamicCast<Type>(object);
        if (!typed)
            return nullptr;
        // Two views can ask at once.
        if (!isA<_3Object>(typed->get3dAspect())) {
            build(*typed);
            if (auto* aspect = dynamicCast<_3Object>(typed->get3dAspect())) {
                takeUpKeptTexture(*typed, *aspect);
                takeUpKeptMaterial(*typed, *aspect);
            }
        }
        return typed->get3dAspect();
    }

protected:
    /// Makes the node, hands it to the object's `set3dAspect` and links the two. Under the model lock.
    virtual void build(Type& object) = 0;
};

/// Makes `node` the object's aspect, and lets it hear the object's messages.
inline void adoptAsAspect(Yx::Object& object, _3Object& node)
{
    object.set3dAspect(&node);
    object.attr(Yx::Object::MessageAttr).addObserver(&node);
}

/// Makes `target` take the value of a data-model attribute, now and whenever it changes.
inline void mirrorAttribute(Yx::Attribute& source, Yx::Attribute& target)
{
    source.addObserver(&target, Yx::Priority::Normal, Yx::Reaction::CopyValue);
    target.copyValueFrom(source);
    target.touch();
}

} // namespace Yx3d
