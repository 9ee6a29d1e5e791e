#pragma once

#include "model/Object.h"

namespace Yx3d {

class _3Object;

// The aspect of a fitted or drawn shape is built anew from its object each time the model is opened, so what the
// material dialog gives its nodes is kept in an attribute of the object, which the model saves: for each node of the
// aspect that is drawn with a material, in the order of the tree, its colours, shininess, ambient intensity,
// transparency and mix mode. The aspect takes them up again when it is built. Both take the model lock.

/// Whether the object's nodes are built from it, rather than saved with the model: they have to be kept.
bool needsKeptMaterial(const Yx::Object& object);
/// Keeps what the nodes at and below `shown`, which show the object, draw with now. With `onlyIfKept`, an object that
/// keeps nothing yet stays as it is.
void keepMaterial(Yx::Object& object, _3Object& shown, bool onlyIfKept = false);
/// Gives the nodes of the object's new aspect what the object keeps, node by node, as far as both go.
void takeUpKeptMaterial(const Yx::Object& object, _3Object& aspect);

} // namespace Yx3d
