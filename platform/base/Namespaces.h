#pragma once

/// The base library: counted pointers, strings, class records, vectors, matrices, locks and resources.
namespace Kw_1_1 {}

/// The host's object model.
namespace Yx {
using namespace Kw_1_1;
}
