#pragma once

#include "base/Vec.h"

namespace Yx {

/// A rectangle that faces the viewer at one depth. Either of `top` and `bottom` may be the larger.
template <class T>
struct DepthRect {
    T left{}, right{}, top{}, bottom{}, depth{};

    constexpr bool operator==(const DepthRect&) const = default;
};

} // namespace Yx
