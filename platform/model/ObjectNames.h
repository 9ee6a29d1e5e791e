#pragma once

#include "model/Object.h"

namespace Yx {

/// The object as a sentence names it: its name as the tree shows it (Object::getDisplayName, which gives an object
/// without a name its kind in words), in quotes. Where siblings of its kind share that name, its place among them and
/// their parent follow, so that the sentence picks out one: "Shape" (2 of 3 in "two.wrl"). Any thread, under the model
/// lock.
String quotedName(const Object& object);

} // namespace Yx
