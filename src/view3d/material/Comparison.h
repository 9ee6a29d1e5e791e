#pragma once

#include "model/AttrContainer.h"

namespace Yx3d {

/// The two containers have equal values in all the given attributes.
bool haveEqualValues(const Yx::AttrContainer& a, const Yx::AttrContainer& b, const auto&... keys)
{
    return ((a.get(keys) == b.get(keys)) && ...);
}

/// Both are absent, or both are there and have the same content.
template <class T>
bool areIdentical(const T* a, const T* b)
{
    return a == b || (a && a->isIdentical(b));
}

} // namespace Yx3d
