#pragma once

#include "base/String.h"

namespace Yx3d {

/// Why a click of a surface tool found nothing to pick: nothing is drawn there, and, while global clipping and a
/// clipping box are on, a box may have cut the points away. Main thread.
Kw_1_1::String whyNothingIsThere();

} // namespace Yx3d
