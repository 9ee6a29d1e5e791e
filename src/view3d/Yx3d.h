#pragma once

#include "base/Namespaces.h"

/// The 3D view library.
namespace Yx3d {
using namespace Kw_1_1;
}
