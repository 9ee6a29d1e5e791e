#pragma once

#include "model/Action.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Reactions that a node can be linked with, in place of its `changedNotify`.
enum class ActionToken : Yx::Token {
    /// For a scene root: it takes over the placement of the object that its view shows.
    ParentTransformChange = 0,
    /// For a transform node: it takes over the placement of the parent of what its first child mirrors.
    TransformChange = 1,
};

/// The library's reactions. The model registry enters them into the Yx::ActionContainer. Any thread.
class _3ActionDefinition : public Yx::ActionDefinitionBase {
    KW_CLASS(_3ActionDefinition, Yx::ActionDefinitionBase)
public:
    static _3ActionDefinition* the();
    /// The next `the` makes a new one.
    static void cleanup();

    /// What `addObserver` takes, once the definition is registered.
    static Yx::Token token(ActionToken action) { return the()->getFirstToken() + static_cast<Yx::Token>(action); }

private:
    _3ActionDefinition();
};

} // namespace Yx3d
