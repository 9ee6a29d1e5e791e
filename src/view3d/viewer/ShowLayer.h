#pragma once

#include "model/Names.h"

namespace Yx3d {

/// Switches the layer and the model's objects on in the current model's visibility for new views and in every open
/// view, so that what an import has just put there shows. UI thread.
void showLayerInEveryView(Yx::ObjName layer);

} // namespace Yx3d
