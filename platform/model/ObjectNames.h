#pragma once

#include "model/Object.h"

namespace Yx {

/// Whether the object tree gives the object a row of its own.
bool hasRowInTree(const Object& object);

/// The object as a sentence names it: its name as the tree shows it (Object::getDisplayName, which gives an object
/// without a name its kind in words), in quotes. Where siblings that the tree shows share that name, its place among
/// them and their parent follow (markers, which bear the names of what they mark, counted apart), so that the sentence
/// picks out one: "Shape" (2 of 3 in "two.wrl"). Any thread, under the model lock.
String quotedName(const Object& object);

} // namespace Yx
