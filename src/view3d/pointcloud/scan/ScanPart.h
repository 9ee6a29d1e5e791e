#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <optional>

namespace Yx {
class SelectionEntry;
}

namespace Yx3d {

class Draw3dInfo;

/// The cells of a grid that a camera close behind the scanner can see; left of the first column they go on from the
/// last. Empty where no such rectangle can be told. OpenGL's model-view matrix must be the scan's.
std::optional<Rect> retrieveScanPart(const Draw3dInfo& info, const Yx::SelectionEntry& selection);

} // namespace Yx3d
